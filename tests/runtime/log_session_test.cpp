#include "runtime/log_levels.h"
#include "runtime/log_session.h"
#include "tests/support/suite_registry.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

Q_LOGGING_CATEGORY(ownLog, "plugboard.fido2", QtInfoMsg)

} // namespace

class LogSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void aLineSaysWhenHowBadWhereWhoAndWhat()
    {
        const QTemporaryDir folder;
        const LogSession session(folder.path(), QStringLiteral("p"), logRules({QStringLiteral("debug")}).rules);
        qCDebug(ownLog) << "钥匙" << 7;
        const QRegularExpression form(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} debug plugboard\\.fido2 "
                           "\\[%1\\] \u94a5\u5319 7$")
                .arg(QCoreApplication::applicationPid()));
        const QStringList lines = linesOf(session);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(form.match(lines[0]).hasMatch(), qPrintable(lines[0]));
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(session.path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
    }

    void oneMessageIsOneLine()
    {
        const QTemporaryDir folder;
        const LogSession session(folder.path(), QStringLiteral("p"), logRules({}).rules);
        qCInfo(ownLog).noquote() << QStringLiteral("first\n2026-01-01 00:00:00.000 info forged\r\x1b[2J\u2028end");
        qCInfo(ownLog).noquote() << QString(100000, QLatin1Char('x'));
        qCDebug(ownLog) << "not kept";
        const QStringList lines = linesOf(session);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines[0].endsWith(QStringLiteral("first\\n2026-01-01 00:00:00.000 info forged\\u000d\\u001b[2J\\u2028end")),
            qPrintable(lines[0]));
        QVERIFY(lines[1].size() < 5000);
    }

    void warningsStillReachWhoListenedBefore()
    {
        const QTemporaryDir folder;
        const LogSession session(folder.path(), QStringLiteral("p"), logRules({}).rules);
        QTest::ignoreMessage(QtWarningMsg, "It went wrong at rtsp://***@camera/live");
        qCWarning(ownLog).noquote() << "It went wrong at rtsp://ann:hunter2@camera/live";
        qCInfo(ownLog) << "for the file alone";
        QCOMPARE(linesOf(session).size(), 2);
        QVERIFY(!linesOf(session).join(QLatin1Char('\n')).contains(QStringLiteral("hunter2")));
    }

    void everyThreadMayLog()
    {
        const QTemporaryDir folder;
        const LogSession session(folder.path(), QStringLiteral("p"), logRules({}).rules);
        const auto log = [] {
            for (int number = 0; number < 500; ++number)
                qCInfo(ownLog) << "line" << number;
        };
        std::thread other(log);
        log();
        other.join();
        const QStringList lines = linesOf(session);
        QCOMPARE(lines.size(), 1000);
        for (const QString& line : lines)
            QVERIFY2(line.contains(QStringLiteral("] line ")), qPrintable(line));
    }

    void aFloodIsCutShort()
    {
        const QTemporaryDir folder;
        QString path;
        {
            const LogSession session(folder.path(), QStringLiteral("p"), logRules({}).rules);
            path = session.path();
            for (int number = 0; number < 5000; ++number)
                qCInfo(ownLog) << "line" << number;
            QCOMPARE(linesOf(session).size(), LogSession::kMostLines);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("4000 more lines were left out\n"));
    }

private:
    static QStringList linesOf(const LogSession& session);
};

QStringList LogSessionTest::linesOf(const LogSession& session)
{
    QFile file(session.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

PLUGBOARD_SUITE(LogSessionTest)
#include "log_session_test.moc"
