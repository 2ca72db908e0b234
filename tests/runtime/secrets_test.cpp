#include "runtime/secrets.h"
#include "tests/support/suite_registry.h"

#include <QtTest>

class SecretsTest : public QObject
{
    Q_OBJECT

private slots:
    void secretsAreLeftOut_data();
    void secretsAreLeftOut();
    void sourcesAreNamedByHost_data();
    void sourcesAreNamedByHost();
};

void SecretsTest::secretsAreLeftOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const auto row = [](const char* name, const char* text, const char* kept) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(kept);
    };
    row("nothing secret", "Device created, type camera process 12", "Device created, type camera process 12");
    row("user and password of a URL", "Source \"rtsp://ann:hunter2@10.0.0.9:554/live\" does not open",
        "Source \"rtsp://***@10.0.0.9:554/live\" does not open");
    row("a password with an at sign", "http://ann:hun@ter2@host/", "http://***@host/");
    row("a token in a query", "GET http://host/a?token=s3cret&x=1 failed", "GET http://host/a?*** failed");
    row("a URL without secrets", "http://127.0.0.1:8080/video", "http://127.0.0.1:8080/video");
    row("members of JSON", R"(Original command: {"pin":"1234","pinHash":"03ac","rpId":"a.example"})",
        R"(Original command: {"pin":"***","pinHash":"***","rpId":"a.example"})");
    row("a member with an escaped quote", R"({"password":"a\"b","x":1})", R"({"password":"***","x":1})");
    row("a number", R"({"clientPin": 1234, "x":1})", R"({"clientPin": "***", "x":1})");
    row("members that only speak of a PIN", R"({"pinRequired":true,"pinRetryCount":8})",
        R"({"pinRequired":true,"pinRetryCount":8})");
    row("quoted JSON", R"("{\"pin\":\"1234\",\"x\":1}")", R"("{\"pin\":\"***\",\"x\":1}")");
    row("quoted JSON with an escaped quote", R"("{\"pin\":\"a\\\"b\",\"x\":1}")", R"("{\"pin\":\"***\",\"x\":1}")");
    row("a member that was cut off, and one of the next line", "{\"pin\":\"12\n{\"token\":\"s3cret\"}",
        "{\"pin\":\"***\"\n{\"token\":\"***\"}");
    row("a quoted member that was cut off", "\"{\\\"pin\\\":\\\"12\nnext", "\"{\\\"pin\\\":\\\"***\\\"\nnext");
    row("an assignment", "run with PIN=1234 --password=x y", "run with PIN=*** --password=*** y");
    row("a key in PEM", "read -----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY----- from a file",
        "read *** from a file");
    row("a key that was cut off", "read -----BEGIN RSA PRIVATE KEY-----\nMIIE", "read ***");
}

void SecretsTest::secretsAreLeftOut()
{
    QFETCH(QString, text);
    QTEST(withoutSecrets(text), "kept");
}

void SecretsTest::sourcesAreNamedByHost_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("named");
    QTest::newRow("address") << "rtsp://ann:hunter2@10.0.0.9:554/live?token=1"
                             << "rtsp://10.0.0.9:554";
    QTest::newRow("at sign in the password") << "HTTP://ann:hun@ter@host/a@b"
                                             << "HTTP://host";
    QTest::newRow("no path") << " tcp://[::1]:9 "
                             << "tcp://[::1]:9";
    QTest::newRow("file") << "/home/ann/private.mp4"
                          << "a file";
    QTest::newRow("Windows file") << "C:\\Users\\ann\\private.mp4"
                                  << "a file";
    QTest::newRow("file address") << "file:///home/ann/private.mp4"
                                  << "a file";
    QTest::newRow("nothing") << " "
                             << "nothing";
}

void SecretsTest::sourcesAreNamedByHost()
{
    QFETCH(QString, source);
    QTEST(sourceForLog(source), "named");
}

PLUGBOARD_SUITE(SecretsTest)
#include "secrets_test.moc"
