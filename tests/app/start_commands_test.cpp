#include "app/device_events.h"
#include "app/device_settings.h"
#include "app/start_commands.h"
#include "tests/support/started_program.h"
#include "tests/support/suite_registry.h"
#include "tests/support/usbip_host.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

StartRequest requestFor(DeviceType type, const QStringList& assignments = {})
{
    StartRequest request;
    request.device = {type, scriptedParameters(type, assignments).list};
    return request;
}

QJsonObject jsonOf(const QString& output)
{
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

} // namespace

/// Devices that scripts start, with real device processes.
class StartCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qputenv("PLUGBOARD_HOST", "none");
        QVERIFY2(m_records.restoreDevices().isEmpty(), "devices of an earlier run are left in the test's folder");
    }

    void cleanup()
    {
        const auto left = m_records.restoreDevices();
        for (const auto& device : left)
            deleteDevice(m_records, device.record.processId);
        qunsetenv("PLUGBOARD_HOST");
    }

    void startsEveryType_data()
    {
        QTest::addColumn<int>("code");
        for (int code = 1; const auto type = deviceTypeFromRecordCode(code); ++code)
            QTest::newRow(qPrintable(deviceTypeWord(*type))) << code;
    }

    void startsEveryType()
    {
        QFETCH(int, code);
        const DeviceType type = *deviceTypeFromRecordCode(code);
        const ProgramOutput run = runBesideTest("plugboard", {QStringLiteral("--start"), deviceTypeWord(type)});
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = jsonOf(QString::fromUtf8(run.out));
        QCOMPARE(json[QLatin1String("type")].toString(), deviceTypeWord(type));
        QCOMPARE(json[QLatin1String("host")].toObject()[QLatin1String("way")].toString(), QStringLiteral("none"));
        QVERIFY(m_records.isDeviceProcess(qint64(json[QLatin1String("processId")].toDouble())));
    }

    void sourceStaysOffTheCommandLine_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("content"); // of what it names
        QTest::addColumn<QString>("source");     // empty: refused
        const QByteArray stream = "http://ann:sesame@127.0.0.1:9/v";
        const QString taken = QString::fromUtf8(stream);
        QTest::newRow("first line of a file") << "@source.txt" << stream + "\nhttp://127.0.0.1/\n" << taken;
        QTest::newRow("a file without a line's end") << "@source.txt" << stream << taken;
        QTest::newRow("standard input, as Windows ends lines") << "-" << stream + "\r\n" << taken;
        QTest::newRow("nothing in the file") << "@source.txt" << QByteArray("\n" + stream) << QString();
        QTest::newRow("no file") << "@none.txt" << stream << QString();
        QTest::newRow("nothing on standard input") << "-" << QByteArray() << QString();
        QTest::newRow("too long") << "@source.txt" << stream + QByteArray(4096, 'a') << QString();
        QTest::newRow("a control character") << "-" << stream + "\x1b[2J\n" << QString();
    }

    void sourceStaysOffTheCommandLine()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, content);
        QFETCH(QString, source);
        const QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("source.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        QProcess start;
        start.setWorkingDirectory(folder.path());
        start.start(programBesideTest("plugboard"),
                    QStringLiteral("--start camera --set rate=30 --set source=%1").arg(value).split(QLatin1Char(' ')));
        QVERIFY(start.waitForStarted());
        start.write(content);
        start.closeWriteChannel();
        QVERIFY(start.waitForFinished());
        const QByteArray said = start.readAllStandardError() + start.readAllStandardOutput();
        QVERIFY2(!said.contains("sesame"), said.constData());
        const auto devices = m_records.restoreDevices();
        if (source.isEmpty()) {
            QCOMPARE(start.exitCode(), 2);
            QVERIFY2(said.startsWith("--start camera: source: The first line of "), said.constData());
            QCOMPARE(devices.size(), 0);
        } else {
            QCOMPARE(start.exitCode(), 0);
            QCOMPARE(devices.size(), 1);
            QCOMPARE(devices.first().record.publicParams.value(5), source);
        }
    }

    void tellsWhyNoneCame_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("isMissing");
        QTest::addColumn<QString>("error"); // a pattern
        QTest::newRow("a name that no record can have")
            << QStringList{QStringLiteral("name=a/b")} << false
            << "camera: The device process [0-9]+ ended with exit code 1: .*\"a/b\" cannot be part of a file name\\.\n";
        QTest::newRow("no device program")
            << QStringList() << true
            << "camera: The device process usb-daemon\\.exe does not start; it is missing\\.\n";
    }

    void tellsWhyNoneCame()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, isMissing);
        QFETCH(QString, error);
        const QTemporaryDir empty;
        const DeviceLauncher launcher = isMissing ? DeviceLauncher(empty.path()) : DeviceLauncher();
        const ScriptResult result = startDevice(requestFor(DeviceType::Camera, settings), launcher, m_records);
        QCOMPARE(result.exitCode, kNoDevice);
        QCOMPARE(result.output, QString());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(error)).match(result.error).hasMatch(),
                 qPrintable(result.error));
    }

    void waitsForAHost()
    {
        qputenv("PLUGBOARD_HOST", "server");
        QProcess start;
        start.start(programBesideTest("plugboard"),
                    QStringLiteral("--start keyboard --wait 60").split(QLatin1Char(' ')));
        QVERIFY(start.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_records.restoreDevices().size() == 1, 30000);
        const QJsonObject host = m_records.restoreDevices().first().record.host;
        tests::UsbIpHost client(quint16(host[QLatin1String("port")].toInt()));
        QCOMPARE(client.import(QStringLiteral("1-1")), usbip::OperationStatus::Ok);
        QVERIFY2(start.state() == QProcess::Running, "no host has configured the device yet");
        QCOMPARE(client.control("00 09 01 00 00 00 00 00").status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(start.state(), QProcess::NotRunning, 30000); // it may have ended by now
        QCOMPARE(start.exitCode(), 0);
        const QJsonObject json = jsonOf(QString::fromUtf8(start.readAllStandardOutput()));
        QVERIFY(json[QLatin1String("host")].toObject()[QLatin1String("configured")].toBool());
    }

    void endsWithTheTimeAndLeavesTheDevice()
    {
        StartRequest request = requestFor(DeviceType::Keyboard);
        request.waitSeconds = 0;
        const ScriptResult result = startDevice(request, DeviceLauncher(), m_records);
        QCOMPARE(result.exitCode, kTimeOver);
        const qint64 processId = qint64(jsonOf(result.output)[QLatin1String("processId")].toDouble());
        QCOMPARE(result.error,
                 QStringLiteral("keyboard: No host has configured the device in time; process %1 goes on.\n")
                     .arg(processId));
        QVERIFY(m_records.isDeviceProcess(processId));
    }

    void linesOfStandardInputAreCommands_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("each is answered, empty ones and line ends of Windows do not count")
            << QByteArray("status\n\nstatus\r\nstatus") << 0 << 3 << QByteArray();
        QTest::newRow("the first that fails ends it, by its number")
            << QByteArray("status\n\nfly\nstatus\n") << 2 << 1 << QByteArray("Line 3: ERROR: ");
    }

    void linesOfStandardInputAreCommands()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, error);
        const ScriptResult started = startDevice(requestFor(DeviceType::Keyboard), DeviceLauncher(), m_records);
        const qint64 processId = qint64(jsonOf(started.output)[QLatin1String("processId")].toDouble());
        QProcess send;
        send.start(programBesideTest("plugboard"), {QStringLiteral("--send"), QString::number(processId)});
        QVERIFY(send.waitForStarted());
        send.write(input);
        send.closeWriteChannel();
        QVERIFY(send.waitForFinished());
        QTEST(send.exitCode(), "exitCode");
        QTEST(send.readAllStandardOutput().count("OK: keyboard: "), "answers");
        const QByteArray said = send.readAllStandardError();
        QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), said.constData());
    }

    void allAreDeleted()
    {
        for (const DeviceType type : {DeviceType::Keyboard, DeviceType::Mouse, DeviceType::Speaker})
            QCOMPARE(startDevice(requestFor(type), DeviceLauncher(), m_records).exitCode, 0);
        QCOMPARE(m_records.restoreDevices().size(), 3);
        for (int run = 0; run < 2; ++run) { // none is no failure
            const ScriptResult result = deleteAllDevices(m_records);
            QCOMPARE(result.error, QString());
            QCOMPARE(result.exitCode, 0);
            QVERIFY(m_records.listRecords().isEmpty());
        }
    }

    void labIsAllOrNothing()
    {
        const LabRequest request{
            {requestFor(DeviceType::Keyboard).device,
             requestFor(DeviceType::Camera, {QStringLiteral("name=a/b")}).device, // which does not come up
             requestFor(DeviceType::Mouse).device},
            QStringLiteral("/lab.json"),
            std::nullopt};
        const ScriptResult result = startLab(request, DeviceLauncher(), m_records);
        QCOMPARE(result.exitCode, kNoDevice);
        QCOMPARE(result.output, QString());
        QVERIFY2(result.error.startsWith(QLatin1String("camera: The device process ")), qPrintable(result.error));
        QVERIFY(m_records.restoreDevices().isEmpty());
    }

    void labIsEndedByItsFile()
    {
        startDevice(requestFor(DeviceType::Keyboard), DeviceLauncher(), m_records); // of no lab
        const QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("lab.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"devices": [{"type": "speaker"}, {"type": "mouse"}]})");
        file.close();
        const QStringList start{QStringLiteral("--lab"), file.fileName()};
        const ProgramOutput started = runBesideTest("plugboard", start);
        QCOMPARE(started.error, QByteArray());
        QCOMPARE(started.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(started.out).array().size(), 2);
        const ProgramOutput again = runBesideTest("plugboard", start);
        QCOMPARE(again.exitCode, 2);
        QCOMPARE(again.error.trimmed(), QByteArray("2 device(s) of this lab run already."));

        QVERIFY(file.remove()); // what was started ends without it
        QCOMPARE(runBesideTest("plugboard", {QStringLiteral("--delete-lab"), file.fileName()}).exitCode, 0);
        const auto left = m_records.restoreDevices();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().record.deviceType, int(DeviceType::Keyboard));
        QCOMPARE(runBesideTest("plugboard", {QStringLiteral("--delete-lab"), file.fileName()}).exitCode, 2);
    }

    void watchTellsWhatChanges()
    {
        const auto start = [this](DeviceType type) {
            const ScriptResult started = startDevice(requestFor(type), DeviceLauncher(), m_records);
            return qint64(jsonOf(started.output)[QLatin1String("processId")].toDouble());
        };
        QStringList seen;
        DeviceEvents events(m_records);
        const auto look = [&] {
            for (const QJsonObject& event : events.look())
                seen << event[QLatin1String("event")].toString() + QLatin1Char(' ') +
                            event[QLatin1String("type")].toString() + QLatin1Char(' ') +
                            event[QLatin1String("reason")].toString();
            return seen.size();
        };
        start(DeviceType::Speaker);
        look();
        const qint64 mouse = start(DeviceType::Mouse);
        qputenv("PLUGBOARD_HOST", "server");
        const qint64 keyboard = start(DeviceType::Keyboard);
        look();
        QCOMPARE(seen.mid(0, 1), QStringList{QStringLiteral("present speaker ")});
        {
            tests::UsbIpHost client(quint16(m_records.recordOf(keyboard)->host[QLatin1String("port")].toInt()));
            QCOMPARE(client.import(QStringLiteral("1-1")), usbip::OperationStatus::Ok);
            QCOMPARE(client.control("00 09 01 00 00 00 00 00").status, 0);
            QTRY_COMPARE(look(), 4);
        }
        QTRY_COMPARE(look(), 5);
        QCOMPARE(deleteDevice(m_records, mouse).exitCode, 0);
        QTRY_COMPARE(look(), 6);
        const KillCommand kill = killCommand(keyboard);
        QCOMPARE(QProcess::execute(kill.program, kill.arguments), 0);
        QTRY_COMPARE(look(), 7);
        std::sort(seen.begin() + 1, seen.begin() + 3);
        QCOMPARE(seen.join(QLatin1Char('|')),
                 QStringLiteral("present speaker |created keyboard |created mouse |configured keyboard |lost keyboard |"
                                "ended mouse it was told to end|ended keyboard its process was killed"));
    }

private:
    const DeviceRecordManager m_records;
};

PLUGBOARD_SUITE(StartCommandsTest)
#include "start_commands_test.moc"
