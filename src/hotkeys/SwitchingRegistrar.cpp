#include "hotkeys/SwitchingRegistrar.h"

#include <algorithm>

namespace vantroo {

SwitchingRegistrar::SwitchingRegistrar(std::vector<Way> ways, Post post, std::function<void(const std::string&)> log)
    : FWays(std::move(ways)), FPost(std::move(post)), FLog(std::move(log))
{
}

SwitchingRegistrar::~SwitchingRegistrar()
{
    *FAlive = false;
}

bool SwitchingRegistrar::Start(std::string* error)
{
    return MakeFrom(0, error);
}

bool SwitchingRegistrar::MakeFrom(std::size_t first, std::string* why)
{
    FCurrent.reset();
    FIndex = -1;
    for (std::size_t i = first; i < FWays.size(); ++i) {
        const unsigned generation = ++FGeneration;
        GiveUp giveUp = [this, alive = FAlive, generation](const std::string& reason) {
            // Later: the way that gives up may be deep in its own call.
            FPost([this, alive, generation, reason] {
                if (*alive)
                    Switch(generation, reason);
            });
        };
        std::string reason;
        std::unique_ptr<IHotKeyRegistrar> made = FWays[i].Make(std::move(giveUp), &reason);
        if (!made) {
            FLog(FWays[i].Name + ": " + reason);
            *why = reason;
            continue;
        }
        made->SetHandlers(
            [this, generation](const void* owner) {
                if (generation == FGeneration && FOnPress)
                    FOnPress(owner);
            },
            [this, generation](const void* owner, const BindingAnswer& answer) {
                if (generation == FGeneration && FOnAnswer)
                    FOnAnswer(owner, answer);
            });
        FCurrent = std::move(made);
        FIndex = int(i);
        return true;
    }
    return false;
}

void SwitchingRegistrar::Switch(unsigned generation, const std::string& why)
{
    if (generation != FGeneration || !FCurrent)
        return;
    FLog(FWays[std::size_t(FIndex)].Name + ": " + why);
    std::string reason;
    if (!MakeFrom(std::size_t(FIndex) + 1, &reason)) {
        // No way left: no key can work.
        RefuseAll(FSet);
        return;
    }
    // The whole set, answered anew by the way that takes it.
    if (!FSet.empty())
        FCurrent->Request(FSet);
}

void SwitchingRegistrar::RefuseAll(const std::vector<BindingRequest>& set)
{
    if (!FOnAnswer)
        return;
    for (const BindingRequest& request : set)
        FOnAnswer(request.Owner, BindingAnswer::Refused());
}

void SwitchingRegistrar::SetHandlers(PressHandler onPress, AnswerHandler onAnswer)
{
    FOnPress = std::move(onPress);
    FOnAnswer = std::move(onAnswer);
}

void SwitchingRegistrar::Request(const std::vector<BindingRequest>& set)
{
    std::vector<BindingRequest> added;
    for (const BindingRequest& request : set) {
        const bool kept = std::any_of(FSet.begin(), FSet.end(), [&request](const BindingRequest& old) {
            return old.Owner == request.Owner && old.Combination == request.Combination;
        });
        if (!kept)
            added.push_back(request);
    }
    FSet = set;
    if (FCurrent) {
        FCurrent->Request(set);
        return;
    }
    // No way left: what is new is refused, never from inside Request.
    if (!added.empty())
        FPost([this, alive = FAlive, added] {
            if (*alive && !FCurrent)
                RefuseAll(added);
        });
}

bool SwitchingRegistrar::AsksForApproval() const
{
    return FCurrent && FCurrent->AsksForApproval();
}

void SwitchingRegistrar::AskAgain()
{
    if (FCurrent)
        FCurrent->AskAgain();
}

std::string SwitchingRegistrar::PressActivationToken() const
{
    return FCurrent ? FCurrent->PressActivationToken() : std::string();
}

}  // namespace vantroo
