#include "emulation/message/message_decoder.h"
#include "tests/support/suite_registry.h"
#include "tests/support/test_key.h"

#include <QtTest>

namespace {

constexpr int kBlockText = 117; // m for a key of k = 128 bytes

/// The blob with one byte put in place of another.
QByteArray patched(QByteArray blob, int position, char byte)
{
    blob[position] = byte;
    return blob;
}

} // namespace

class MessageDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTextsOfEverySize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no text is one block") << QString();
        QTest::newRow("full block is not chunked") << QString(kBlockText, QLatin1Char('x'));
        QTest::newRow("one byte more makes a second chunk") << QString(kBlockText + 1, QLatin1Char('x'));
        QTest::newRow("last chunk of ten is full") << QString(10 * kBlockText, QLatin1Char('x'));
        QTest::newRow("characters broken by a chunk's end") << QString(kBlockText, QChar(0x20ac));
    }

    void readsTextsOfEverySize()
    {
        QFETCH(QString, text);
        const auto decoded = decodeMessage(m_key.encrypt(text.toUtf8()).toBase64(), key());
        QCOMPARE(decoded.fault(), QString());
        QCOMPARE(decoded.value(), text);
    }

    void refusesWhatIsNoMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("fault");
        const QByteArray block = m_key.encrypt("7\n1d6b");
        const QByteArray chunks = m_key.encrypt(QByteArray(kBlockText + 1, 'x')); // 4 + 2 * (4 + 128) bytes
        const QString wrongKey = QStringLiteral("The message does not decrypt with this device's key.");
        const auto addRow = [](const char* name, const QByteArray& message, const QString& fault) {
            QTest::newRow(name) << message << fault;
        };

        addRow("nothing, as after a failed encryption", "", QStringLiteral("The message is empty."));
        addRow("too long to look at", QByteArray(kLongestMessage + 1, 'A'),
               QStringLiteral("The message is longer than 1048576 bytes."));
        const QString notBase64 = QStringLiteral("The message is not base64 text.");
        addRow("other characters in the base64 text", block.toBase64() + "!", notBase64);
        addRow("carriage return before the line feed", block.toBase64() + "\r", notBase64);
        addRow("base64 text without its padding", block.toBase64(QByteArray::OmitTrailingEquals), notBase64);
        addRow("alphabet of URLs", m_key.encrypt(QByteArray(600, 'x')).toBase64(QByteArray::Base64UrlEncoding),
               notBase64);

        addRow("block for another key", m_otherKey.encrypt("7\n1d6b").toBase64(), wrongKey);
        addRow("chunks for another key", m_otherKey.encrypt(QByteArray(200, 'x')).toBase64(), wrongKey);
        addRow("block with a changed byte", patched(block, 60, char(~block[60])).toBase64(), wrongKey);
        addRow("cut block", block.left(127).toBase64(),
               QStringLiteral("The message holds 127 bytes, less than the 128 of one block of this device's key."));

        addRow("cut chunk", chunks.chopped(1).toBase64(),
               QStringLiteral("The message announces 2 chunks, which do not fill its 267 bytes exactly."));
        addRow("bytes behind the last chunk", (chunks + 'x').toBase64(),
               QStringLiteral("The message announces 2 chunks, which do not fill its 269 bytes exactly."));
        addRow("no chunks", patched(chunks, 3, 0).toBase64(),
               QStringLiteral("The message announces 0 chunks, which do not fill its 268 bytes exactly."));
        addRow("count whose size overflows 32 bits", patched(patched(chunks, 0, 0x40), 3, 2).toBase64(),
               QStringLiteral("The message announces 1073741826 chunks, which do not fill its 268 bytes exactly."));
        addRow("chunk longer than announced", patched(chunks, 7, kBlockText - 1).toBase64(),
               QStringLiteral("Chunk 1 of the message announces 116 bytes and holds 117."));
        addRow("last chunk shorter than announced", patched(chunks, 4 + 132 + 3, 2).toBase64(),
               QStringLiteral("Chunk 2 of the message announces 2 bytes and holds 1."));
        addRow("chunk of four gigabytes", patched(chunks, 4, char(0xff)).toBase64(),
               QStringLiteral("Chunk 1 of the message announces 4278190197 bytes and holds 117."));

        const QString notUtf8 = QStringLiteral("The message is not UTF-8 text.");
        addRow("Latin-1 text", m_key.encrypt("caf\xe9").toBase64(), notUtf8);
        addRow("surrogate in the text", m_key.encrypt("\xed\xa0\x80").toBase64(), notUtf8);
        addRow("byte order mark", m_key.encrypt("\xef\xbb\xbf").toBase64(), notUtf8);
    }

    void refusesWhatIsNoMessage()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, fault);
        QCOMPARE(decodeMessage(message, key()).fault(), fault);
    }

    void refusesKeysItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::addColumn<QString>("fault");
        const QString notPrivate = QStringLiteral("The device key is not an unencrypted PEM private key.");
        QTest::newRow("empty file") << QByteArray() << notPrivate;
        QTest::newRow("public half") << m_key.publicPem << notPrivate;
        QTest::newRow("key of another algorithm")
            << QByteArray("-----BEGIN PRIVATE KEY-----\n"
                          "MC4CAQAwBQYDK2VwBCIEIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f\n"
                          "-----END PRIVATE KEY-----\n")
            << QStringLiteral("The device key is not an RSA key.");
    }

    void refusesKeysItCannotUse()
    {
        QFETCH(QByteArray, pem);
        QFETCH(QString, fault);
        QCOMPARE(deviceKeyFromPem(pem).fault(), fault);
    }

private:
    DeviceKey key() const { return deviceKeyFromPem(m_key.privatePem).value(); }

    TestKey m_key;
    TestKey m_otherKey;
};

PLUGBOARD_SUITE(MessageDecoderTest)
#include "message_decoder_test.moc"
