// The version file named by -FILE: (a .txt file): any bytes, read as the updater reads them.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/params/UpdateParameterReader.h"

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

class QuietSink final : public UpdateParameterSink
{
public:
    void appendEcho(const QString&) override {}
    QString echoText() const override { return {}; }
    void setEchoText(const QString&) override {}
    void showError(const QString& message) override { errors.append(message); }

    QStringList errors;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = qvx::fuzz::scratchFolder() + QStringLiteral("/installed-version.txt");
    qvx::fuzz::writeFile(file, qvx::fuzz::bytesOf(data, size));

    GlobalVars vars;
    vars.InstalledVersion = QStringLiteral("unchanged");
    QuietSink sink;
    UpdateParameterReader reader(vars, sink, UpdateEnvironment{});
    reader.ParseFileParam(QStringLiteral("-FILE:") + file);

    FUZZ_CHECK(vars.VersionFile == file);
    FUZZ_CHECK(sink.errors.isEmpty());
    // The first line, untrimmed, without its line end (the harnesses run in a UTF-8 locale).
    FUZZ_CHECK(!vars.InstalledVersion.contains(u'\r') && !vars.InstalledVersion.contains(u'\n'));
    const QStringList lines = qvx::fuzz::textLines(qvx::fuzz::bytesOf(data, size));
    FUZZ_CHECK(vars.InstalledVersion == (lines.isEmpty() ? QString() : lines.first()));
    return 0;
}
