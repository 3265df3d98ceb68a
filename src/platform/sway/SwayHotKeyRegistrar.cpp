#include "platform/sway/SwayHotKeyRegistrar.h"

#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hotkeys/FolderHotKey.h"

namespace vantroo {

namespace {

// sway answers at once; this only bounds a sway that hangs.
constexpr int kReplyTimeoutMs = 5000;

// Configurations are small; an include of a device or a huge file is not one.
constexpr std::uintmax_t kMaxConfigFile = 4u << 20;

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxConfigFile ||
        error)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Where sway read its configuration from: its -c/--config argument, else
// the first of the places sway looks in.
std::string ConfigPathOf(int swayPid)
{
    if (swayPid > 0) {
        const std::string proc = "/proc/" + std::to_string(swayPid);
        if (const auto cmdline = ReadWholeFile(proc + "/cmdline")) {
            std::vector<std::string> args;
            std::stringstream stream(*cmdline);
            for (std::string arg; std::getline(stream, arg, '\0');)
                args.push_back(arg);
            std::string given;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if ((args[i] == "-c" || args[i] == "--config") && i + 1 < args.size())
                    given = args[i + 1];
                else if (args[i].rfind("--config=", 0) == 0)
                    given = args[i].substr(9);
                else if (args[i].rfind("-c", 0) == 0 && args[i].size() > 2 && args[i][2] != '-')
                    given = args[i].substr(2);
            }
            if (!given.empty() && given[0] != '/') {
                char cwd[4096];
                const ssize_t n = ::readlink((proc + "/cwd").c_str(), cwd, sizeof(cwd) - 1);
                given = n > 0 ? std::string(cwd, std::size_t(n)) + "/" + given : std::string();
            }
            if (!given.empty())
                return given;
        }
    }
    const std::string home = Env("HOME");
    const std::string configHome = Env("XDG_CONFIG_HOME").empty() ? home + "/.config" : Env("XDG_CONFIG_HOME");
    for (const std::string& candidate : {home + "/.sway/config", configHome + "/sway/config", home + "/.i3/config",
                                         configHome + "/i3/config", std::string("/etc/sway/config"),
                                         std::string("/etc/i3/config")}) {
        if (Exists(candidate))
            return candidate;
    }
    return {};
}

// Every result of a RUN_COMMAND reply succeeded.
bool Succeeded(const std::string& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
    if (!document.isArray() || document.array().isEmpty())
        return false;
    const QJsonArray results = document.array();
    return std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
        return result.toObject().value(QStringLiteral("success")).toBool();
    });
}

}  // namespace

std::unique_ptr<SwayHotKeyRegistrar> SwayHotKeyRegistrar::Create(const std::string& socketPath,
                                                                 SwayConfig::KeycodeResolver keycodes,
                                                                 std::string* error)
{
    auto commands = SwayIpc::Connect(socketPath, error);
    if (!commands)
        return nullptr;
    auto events = SwayIpc::Connect(socketPath, error);
    if (!events)
        return nullptr;
    std::string reply;
    if (!events->Request(SwayIpc::Subscribe, R"(["binding","workspace","shutdown"])", &reply, error,
                         kReplyTimeoutMs))
        return nullptr;
    if (QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value(QStringLiteral("success")) !=
        QJsonValue(true)) {
        *error = "sway refused the subscription to its binding events";
        return nullptr;
    }
    std::unique_ptr<SwayHotKeyRegistrar> registrar(
        new SwayHotKeyRegistrar(std::move(commands), std::move(events), std::move(keycodes)));
    if (!registrar->ReadConfig(error))
        return nullptr;
    return registrar;
}

SwayHotKeyRegistrar::SwayHotKeyRegistrar(std::unique_ptr<SwayIpc> commands, std::unique_ptr<SwayIpc> events,
                                         SwayConfig::KeycodeResolver keycodes)
    : FCommands(std::move(commands)), FEvents(std::move(events)), FKeycodes(std::move(keycodes))
{
    FNotifier = std::make_unique<QSocketNotifier>(FEvents->Descriptor(), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { EventsReadable(); });
    // Events that came with the subscription's reply wait in the buffer.
    EventsReadable();
}

SwayHotKeyRegistrar::~SwayHotKeyRegistrar()
{
    for (const auto& binding : std::exchange(FBindings, {})) {
        if (!binding->Lost && !FGone)
            Run("unbindsym --no-repeat " + binding->Combo);
    }
}

std::string SwayHotKeyRegistrar::CommandFor(HotKeyCombination combination)
{
    return "nop vantroo_" + std::to_string(ShortCutOfCombination(combination));
}

bool SwayHotKeyRegistrar::ReadConfig(std::string* error)
{
    std::string reply;
    if (!FCommands->Request(SwayIpc::GetConfig, "", &reply, error, kReplyTimeoutMs))
        return false;
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    const std::string text = answer.value(QStringLiteral("config")).toString().toStdString();
    FConfig = SwayConfig::Parse(text, ConfigPathOf(FCommands->PeerPid()), ReadWholeFile, ExpandIncludePattern);
    FConfig.ResolveKeycodes(FKeycodes);
    return true;
}

bool SwayHotKeyRegistrar::Run(const std::string& command)
{
    if (FGone)
        return false;
    std::string reply, error;
    if (!FCommands->Request(SwayIpc::RunCommand, command, &reply, &error, kReplyTimeoutMs)) {
        if (error == "sway's connection is closed")
            SwayGone();
        return false;
    }
    return Succeeded(reply);
}

bool SwayHotKeyRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk, PressHandler onPress)
{
    Unregister(owner);
    const HotKeyCombination combination{modifiers, vk};
    const std::string combo = SwayCombination(combination);
    if (combo.empty() || FGone || FConfig.Binds(combination))
        return false;
    // sway would replace a binding of Vantroo's own as well.
    const bool taken = std::any_of(FBindings.begin(), FBindings.end(), [&](const auto& binding) {
        return binding->Combination == combination && !binding->Lost;
    });
    if (taken || !Run("bindsym --no-repeat " + combo + " " + CommandFor(combination)))
        return false;
    auto binding = std::make_unique<Binding>();
    binding->Owner = owner;
    binding->Combination = combination;
    binding->Combo = combo;
    binding->OnPress = std::move(onPress);
    FBindings.push_back(std::move(binding));
    return true;
}

void SwayHotKeyRegistrar::Unregister(const void* owner)
{
    const auto found = std::find_if(FBindings.begin(), FBindings.end(),
                                    [&](const auto& binding) { return binding->Owner == owner; });
    if (found == FBindings.end())
        return;
    const std::unique_ptr<Binding> binding = std::move(*found);
    FBindings.erase(found);
    // A lost binding's combination may be the user's own by now.
    if (!binding->Lost)
        Run("unbindsym --no-repeat " + binding->Combo);
}

HotKeyHolder SwayHotKeyRegistrar::Holder(HotKeyCombination combination)
{
    const SwayConfigBinding* binding = FConfig.BindingOf(combination);
    if (!binding)
        return {};
    return HotKeyHolder::ConfigurationLineOf("sway", binding->File, binding->Line);
}

void SwayHotKeyRegistrar::EventsReadable()
{
    if (FGone)
        return;
    std::vector<SwayIpc::Message> messages;
    const bool open = FEvents->ReadAvailable(&messages);
    for (const SwayIpc::Message& message : messages) {
        if (FGone)
            return;
        if (message.Type == SwayIpc::BindingEvent) {
            OnBindingEvent(message.Payload);
        } else if (message.Type == SwayIpc::WorkspaceEvent) {
            const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(message.Payload)).object();
            if (event.value(QStringLiteral("change")).toString() == QLatin1String("reload"))
                OnReload();
        } else if (message.Type == SwayIpc::ShutdownEvent) {
            SwayGone();
        }
    }
    if (!open)
        SwayGone();
}

void SwayHotKeyRegistrar::OnBindingEvent(const std::string& payload)
{
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    if (event.value(QStringLiteral("change")).toString() != QLatin1String("run"))
        return;
    // Every binding's press is told to every subscriber: only Vantroo's
    // own commands count.
    const std::string command =
        event.value(QStringLiteral("binding")).toObject().value(QStringLiteral("command")).toString().toStdString();
    for (const auto& binding : FBindings) {
        if (binding->Lost || CommandFor(binding->Combination) != command || !binding->OnPress)
            continue;
        // Copied: the handler may free the binding.
        const PressHandler onPress = binding->OnPress;
        onPress();
        return;
    }
}

void SwayHotKeyRegistrar::OnReload()
{
    // sway dropped every binding added at run time and took its
    // configuration's again, which may bind some of Vantroo's keys now.
    std::string error;
    const bool read = ReadConfig(&error);
    if (!read && error == "sway's connection is closed") {
        SwayGone();
        return;
    }
    std::vector<HotKeyCombination> lost;
    for (const auto& binding : FBindings) {
        if (binding->Lost)
            continue;
        if (!read || FConfig.Binds(binding->Combination) ||
            !Run("bindsym --no-repeat " + binding->Combo + " " + CommandFor(binding->Combination))) {
            if (FGone)
                return;  // told as sway's end
            binding->Lost = true;
            lost.push_back(binding->Combination);
        }
    }
    if (!lost.empty() && FOnLoss)
        FOnLoss(lost, false);
}

void SwayHotKeyRegistrar::SwayGone()
{
    if (FGone)
        return;
    FGone = true;
    FNotifier->setEnabled(false);
    std::vector<HotKeyCombination> lost;
    for (const auto& binding : FBindings) {
        if (!binding->Lost)
            lost.push_back(binding->Combination);
        binding->Lost = true;
    }
    if (FOnLoss)
        FOnLoss(lost, true);
}

}  // namespace vantroo
