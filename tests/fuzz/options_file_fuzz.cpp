// The options file named by -OPTIONS:, any bytes, read as the updater reads it. Its -FILE: lines read the
// version from files on this machine as the updater would; -STORE: lines would create folders anywhere,
// so inputs holding one are left out.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/PeVersionReader.h"
#include "updater/params/UpdateParameterReader.h"

#include <QDir>

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

class RecordingSink final : public UpdateParameterSink
{
public:
    void appendEcho(const QString& text) override { echoes.append(text); }
    QString echoText() const override { return echoes.join(QStringLiteral("\r\n")); }
    void setEchoText(const QString&) override {}
    void showError(const QString& message) override { errors.append(message); }

    QStringList echoes;
    QStringList errors;
};

bool holdsLineEnd(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qvx::fuzz::bytesOf(data, size);
    if (bytes.toLower().contains("store:"))
        return -1;
    const QString folder = qvx::fuzz::scratchFolder() + QStringLiteral("/options/");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("app.options");
    qvx::fuzz::writeFile(file, bytes);

    GlobalVars vars;
    RecordingSink sink;
    UpdateEnvironment env;
    env.readExeVersion = [](const QString& path) {
        return QString::fromStdString(readPeFileVersion(path.toStdString()));
    };
    UpdateParameterReader reader(vars, sink, env);
    reader.ReadOptionsFile(QStringLiteral("-OPTIONS:") + file);

    FUZZ_CHECK(vars.OptionsFolder == folder);
    FUZZ_CHECK(vars.StoreFolder.isEmpty());
    // Lines are split at every line end, and a value never keeps the quotes written around it.
    FUZZ_CHECK(sink.echoes == qvx::fuzz::textLines(bytes));
    for (const QString* value :
         {&vars.InstalledVersion, &vars.XMLURL, &vars.ProgramName, &vars.VersionFile}) {
        FUZZ_CHECK(!holdsLineEnd(*value));
    }
    for (const QString* value : {&vars.XMLURL, &vars.ProgramName})
        FUZZ_CHECK(!value->contains(u'"'));
    // A file this small holds no line too long to read.
    FUZZ_CHECK(sink.errors.isEmpty());
    return 0;
}
