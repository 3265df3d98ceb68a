#pragma once
// Hot keys through the first of several ways that serves the session, in
// the order given. Some ways tell only after a round trip to the desktop
// whether they serve (the portal may turn Vantroo away at its first
// session or bind): the set goes to the current way at once, and when that
// way gives up, to the next, whose answers then come as usual. Nothing is
// waited for.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class SwitchingRegistrar final : public IHotKeyRegistrar {
public:
    // Runs a call later, from the event loop, on the user-interface thread.
    using Post = std::function<void(std::function<void()>)>;
    // What a way calls, from the event loop, when it finds that it cannot
    // serve here; why for the log. No owner need have been answered.
    using GiveUp = std::function<void(const std::string& why)>;
    struct Way {
        std::string Name;  // for the log
        // Makes the way when its turn comes; null with *why when it cannot
        // even start here. It may tell the user why it is taken.
        std::function<std::unique_ptr<IHotKeyRegistrar>(GiveUp giveUp, std::string* why)> Make;
    };

    // log: one line for each way that does not serve, and why.
    SwitchingRegistrar(std::vector<Way> ways, Post post, std::function<void(const std::string&)> log);
    ~SwitchingRegistrar() override;
    SwitchingRegistrar(const SwitchingRegistrar&) = delete;
    SwitchingRegistrar& operator=(const SwitchingRegistrar&) = delete;

    // Makes the first way that starts; false with *error (the last way's
    // why) when none does.
    bool Start(std::string* error);

    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override;
    void Request(const std::vector<BindingRequest>& set) override;
    bool AsksForApproval() const override;
    void AskAgain() override;
    std::string PressActivationToken() const override;

    // The way in use: its place in the list (-1 when none is left) and its
    // registrar (null then).
    int CurrentWay() const { return FIndex; }
    IHotKeyRegistrar* Current() const { return FCurrent.get(); }

private:
    bool MakeFrom(std::size_t first, std::string* why);
    void Switch(unsigned generation, const std::string& why);
    void RefuseAll(const std::vector<BindingRequest>& set);

    std::vector<Way> FWays;
    Post FPost;
    std::function<void(const std::string&)> FLog;
    PressHandler FOnPress;
    AnswerHandler FOnAnswer;
    std::vector<BindingRequest> FSet;
    std::unique_ptr<IHotKeyRegistrar> FCurrent;
    int FIndex = -1;
    unsigned FGeneration = 0;  // of the way in use: calls of ways gone are dropped
    // Cleared on destruction: switches posted before it are dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vantroo
