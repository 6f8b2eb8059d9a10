// The version file named by -FILE: (a .txt file): any bytes, read as the updater reads them.
#include "FuzzSupport.h"
#include "UpdateParameterReader.h"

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
    // The first line and nothing more: no line end, and no more characters than the file has bytes.
    FUZZ_CHECK(!vars.InstalledVersion.contains(u'\r') && !vars.InstalledVersion.contains(u'\n'));
    FUZZ_CHECK(vars.InstalledVersion.size() <= static_cast<qsizetype>(size));
    if (size == 0)
        FUZZ_CHECK(vars.InstalledVersion.isEmpty());
    return 0;
}
