// links: plugboard::runtime
// secret_filter_fuzzer.cpp: texts of any kind on their way to the log, with a secret planted in the middle of them.
#include "fuzz/fuzz_bytes.h"
#include "runtime/secrets.h"
#include "runtime/shown_text.h"

#include <iterator>

namespace {

const QString kSecret = QStringLiteral("Hunter2Zq"); // no fuzzer makes it by chance

/// A text that holds the secret, in each of the forms in which secrets come; % is where it stands.
constexpr const char* kForms[] = {
    "rtsp://ann:%@camera/live",
    "https://%@host/",
    "http://host/a?token=%&x=1",
    "{\"pin\":\"%\"}",
    "{ \"clientPin\" : \"%\", \"x\":1}",
    "{\"userPassword\":\"a\\\"%\"}",
    "\"{\\\"token\\\":\\\"%\\\"}\"",
    "password=%",
    "--pin=%",
    "-----BEGIN PRIVATE KEY-----\n%\n-----END PRIVATE KEY-----",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes input(data, size);
    const std::uint8_t form = input.byte();
    const int before = input.word() % 4096;
    const QString prefix = QString::fromUtf8(input.bytes(before));
    const QString suffix = QString::fromUtf8(input.bytes(1 << 20));
    if ((prefix + suffix).contains(kSecret))
        return 0;

    const QString plain = withoutSecrets(prefix + suffix);
    require(plain.size() <= 4 * (prefix + suffix).size() + 16);

    // What stands before begins nothing that the form would be a part of: it ends with a line.
    const QString planted = QString::fromUtf8(kForms[form % std::size(kForms)]).replace(QLatin1Char('%'), kSecret);
    require(!withoutSecrets(prefix + QLatin1Char('\n') + planted + QLatin1Char('\n') + suffix).contains(kSecret));

    const QString source = sourceForLog(QStringLiteral("rtsp://ann:") + kSecret + QStringLiteral("@camera/") + suffix);
    require(source == QStringLiteral("rtsp://camera"));
    require(!sourceForLog(prefix + suffix).contains(QLatin1Char('?')));
    require(!shownText(prefix + suffix, 100).contains(QLatin1Char('\n')));
    return 0;
}
