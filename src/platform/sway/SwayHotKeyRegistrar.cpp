#include "platform/sway/SwayHotKeyRegistrar.h"

#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Whether each command of a RUN_COMMAND reply succeeded, in order; sway
// answers none after the first that failed.
std::vector<bool> Results(const std::string& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
    std::vector<bool> results;
    for (const QJsonValue& result : document.array())
        results.push_back(result.toObject().value(QStringLiteral("success")).toBool());
    return results;
}

bool Succeeded(const std::string& reply)
{
    const std::vector<bool> results = Results(reply);
    return !results.empty() && std::all_of(results.begin(), results.end(), [](bool ok) { return ok; });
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
    : PerKeyRegistrar([](std::function<void()> call) {
          QTimer::singleShot(0, QCoreApplication::instance(), std::move(call));
      }),
      FCommands(std::move(commands)),
      FEvents(std::move(events)),
      FKeycodes(std::move(keycodes))
{
    FNotifier = std::make_unique<QSocketNotifier>(FEvents->Descriptor(), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { EventsReadable(); });
    // Events that came with the subscription's reply wait in the buffer.
    EventsReadable();
}

SwayHotKeyRegistrar::~SwayHotKeyRegistrar()
{
    for (const Binding& binding : std::exchange(FBindings, {})) {
        if (!binding.Lost && !FGone)
            Run("unbindsym --no-repeat " + binding.Combo);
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

std::vector<bool> SwayHotKeyRegistrar::RunEach(const std::vector<std::string>& commands)
{
    std::vector<bool> succeeded;
    while (succeeded.size() < commands.size() && !FGone) {
        std::string list;
        for (std::size_t i = succeeded.size(); i < commands.size(); ++i)
            list += (list.empty() ? "" : "; ") + commands[i];
        std::string reply, error;
        if (!FCommands->Request(SwayIpc::RunCommand, list, &reply, &error, kReplyTimeoutMs)) {
            if (error == "sway's connection is closed")
                SwayGone();
            break;
        }
        const std::vector<bool> results = Results(reply);
        for (std::size_t i = 0; i < results.size() && succeeded.size() < commands.size(); ++i)
            succeeded.push_back(results[i]);
        // Ran up to the first that failed; an answer without results is
        // sway's trouble, not the commands'.
        if (results.empty() || results.back())
            break;
    }
    succeeded.resize(commands.size(), false);
    return succeeded;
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

std::optional<BindingAnswer> SwayHotKeyRegistrar::RefusedByConfig(HotKeyCombination combination) const
{
    const SwayConfigBinding* binding = FConfig.BindingOf(combination);
    if (!binding)
        return std::nullopt;
    return BindingAnswer::Refused(HotKeyHolder::ConfigurationLineOf("sway", binding->File, binding->Line));
}

BindingAnswer SwayHotKeyRegistrar::BindOne(const BindingRequest& request)
{
    return BindMany({request}).front();
}

std::vector<BindingAnswer> SwayHotKeyRegistrar::BindMany(const std::vector<BindingRequest>& requests)
{
    std::vector<BindingAnswer> answers(requests.size(), BindingAnswer::Refused());
    std::vector<std::size_t> asked;
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const HotKeyCombination combination = requests[i].Combination;
        const std::string combo = SwayCombination(combination);
        if (combo.empty() || FGone)
            continue;
        if (auto refused = RefusedByConfig(combination)) {
            answers[i] = *refused;
            continue;
        }
        asked.push_back(i);
        commands.push_back("bindsym --no-repeat " + combo + " " + CommandFor(combination));
    }
    const std::vector<bool> bound = RunEach(commands);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (!bound[k])
            continue;
        const BindingRequest& request = requests[asked[k]];
        FBindings.push_back({request.Owner, request.Combination, SwayCombination(request.Combination), false});
        answers[asked[k]] = BindingAnswer::Bound();
    }
    return answers;
}

void SwayHotKeyRegistrar::ReleaseOne(const void* owner)
{
    const auto found =
        std::find_if(FBindings.begin(), FBindings.end(), [&](const Binding& binding) { return binding.Owner == owner; });
    if (found == FBindings.end())
        return;
    const Binding binding = *found;
    FBindings.erase(found);
    // A lost binding's combination may be the user's own by now.
    if (!binding.Lost)
        Run("unbindsym --no-repeat " + binding.Combo);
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
    for (const Binding& binding : FBindings) {
        if (binding.Lost || CommandFor(binding.Combination) != command)
            continue;
        // The handler may change the set: binding is not used after it.
        Pressed(binding.Owner);
        return;
    }
}

void SwayHotKeyRegistrar::OnReload()
{
    // sway dropped every binding added at run time and took its
    // configuration's again, which may bind some of Vantroo's keys now, or
    // free some it held before.
    std::string error;
    const bool read = ReadConfig(&error);
    if (!read && error == "sway's connection is closed") {
        SwayGone();
        return;
    }
    std::vector<std::pair<const void*, BindingAnswer>> news;
    const auto tell = [&](const void* owner, BindingAnswer answer) {
        const BindingAnswer* before = AnswerOf(owner);
        if (!before || !(*before == answer))
            news.emplace_back(owner, std::move(answer));
    };
    std::vector<std::optional<BindingAnswer>> refused(FBindings.size());
    std::vector<std::size_t> asked;
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < FBindings.size(); ++i) {
        refused[i] = read ? RefusedByConfig(FBindings[i].Combination) : BindingAnswer::Refused();
        if (refused[i])
            continue;
        asked.push_back(i);
        commands.push_back("bindsym --no-repeat " + FBindings[i].Combo + " " + CommandFor(FBindings[i].Combination));
    }
    const std::vector<bool> bound = RunEach(commands);
    if (FGone)
        return;  // told as sway's end
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (!bound[k])
            refused[asked[k]] = BindingAnswer::Refused();
    }
    for (std::size_t i = 0; i < FBindings.size(); ++i) {
        FBindings[i].Lost = refused[i].has_value();
        tell(FBindings[i].Owner, refused[i] ? *refused[i] : BindingAnswer::Bound());
    }
    // Keys the old configuration held that the new one frees.
    for (const BindingRequest& request : Set()) {
        const BindingAnswer* answer = AnswerOf(request.Owner);
        const bool known = std::any_of(FBindings.begin(), FBindings.end(), [&](const Binding& binding) {
            return binding.Owner == request.Owner || (binding.Combination == request.Combination && !binding.Lost);
        });
        if (!read || known || !answer || answer->Holder.What != HotKeyHolder::Kind::ConfigurationLine)
            continue;
        if (auto refused = RefusedByConfig(request.Combination)) {
            tell(request.Owner, *refused);  // held by another line now, perhaps
            continue;
        }
        const BindingAnswer bound = BindOne(request);
        if (FGone)
            return;
        tell(request.Owner, bound);
    }
    for (auto& [owner, answer] : news)
        AnswerLater(owner, std::move(answer));
}

void SwayHotKeyRegistrar::SwayGone()
{
    if (FGone)
        return;
    FGone = true;
    FNotifier->setEnabled(false);
    for (Binding& binding : FBindings)
        binding.Lost = true;
    // From the event loop: this may run inside Request.
    QTimer::singleShot(0, FNotifier.get(), [this] {
        const std::function<void()> handler = FOnGone;
        if (handler)
            handler();
    });
}

}  // namespace vantroo
