#include "hotkeys/PerKeyRegistrar.h"

#include <algorithm>

namespace vantroo {

PerKeyRegistrar::PerKeyRegistrar(Post post) : FPost(std::move(post)) {}

PerKeyRegistrar::~PerKeyRegistrar()
{
    *FAlive = false;
}

void PerKeyRegistrar::SetHandlers(PressHandler onPress, AnswerHandler onAnswer)
{
    FOnPress = std::move(onPress);
    FOnAnswer = std::move(onAnswer);
}

PerKeyRegistrar::Held* PerKeyRegistrar::Find(const void* owner)
{
    auto it = std::find_if(FHeld.begin(), FHeld.end(), [owner](const Held& held) { return held.Request.Owner == owner; });
    return it == FHeld.end() ? nullptr : &*it;
}

const PerKeyRegistrar::Held* PerKeyRegistrar::Find(const void* owner) const
{
    return const_cast<PerKeyRegistrar*>(this)->Find(owner);
}

const BindingAnswer* PerKeyRegistrar::AnswerOf(const void* owner) const
{
    const Held* held = Find(owner);
    return held ? &held->Answer : nullptr;
}

void PerKeyRegistrar::Request(const std::vector<BindingRequest>& set)
{
    const auto inNewSet = [&set](const Held& held) {
        return std::any_of(set.begin(), set.end(), [&held](const BindingRequest& request) {
            return request.Owner == held.Request.Owner && request.Combination == held.Request.Combination;
        });
    };
    // Released first, so a combination moving from one owner to another is
    // free when the other asks for it.
    std::vector<Held> kept;
    for (Held& held : FHeld) {
        if (inNewSet(held)) {
            kept.push_back(std::move(held));
        } else if (held.Asked) {
            ReleaseOne(held.Request.Owner);
        }
    }
    FHeld = std::move(kept);

    // A combination already held by a kept owner, or asked for earlier in
    // this set, is refused without asking the system.
    const auto taken = [this](HotKeyCombination combination) {
        return std::any_of(FHeld.begin(), FHeld.end(), [combination](const Held& held) {
            return held.Request.Combination == combination && held.Answer.What == BindingAnswer::State::Bound;
        });
    };
    std::vector<BindingRequest> toBind;
    std::vector<const void*> answered;  // posted once sorted, in the set's order
    for (const BindingRequest& request : set) {
        if (Find(request.Owner))
            continue;
        const bool duplicate = taken(request.Combination) ||
            std::any_of(toBind.begin(), toBind.end(), [&request](const BindingRequest& other) {
                return other.Combination == request.Combination;
            });
        if (duplicate || request.Combination.Vk == 0) {
            FHeld.push_back({request, BindingAnswer::Refused(), ++FGeneration});
            answered.push_back(request.Owner);
        } else {
            toBind.push_back(request);
        }
    }
    if (!toBind.empty()) {
        std::vector<BindingAnswer> granted = BindMany(toBind);
        granted.resize(toBind.size(), BindingAnswer::Refused());
        for (std::size_t i = 0; i < toBind.size(); ++i) {
            FHeld.push_back({toBind[i], granted[i], ++FGeneration, true});
            answered.push_back(toBind[i].Owner);
        }
    }
    // In the set's order, as the table asked.
    FSet = set;
    std::sort(FHeld.begin(), FHeld.end(), [&set](const Held& a, const Held& b) {
        const auto position = [&set](const void* owner) {
            return std::find_if(set.begin(), set.end(), [owner](const BindingRequest& r) { return r.Owner == owner; }) -
                   set.begin();
        };
        return position(a.Request.Owner) < position(b.Request.Owner);
    });
    for (const Held& held : FHeld) {
        if (std::find(answered.begin(), answered.end(), held.Request.Owner) != answered.end())
            Deliver(held.Request.Owner, held.Generation, held.Answer);
    }
}

std::vector<BindingAnswer> PerKeyRegistrar::BindMany(const std::vector<BindingRequest>& requests)
{
    std::vector<BindingAnswer> answers;
    for (const BindingRequest& request : requests)
        answers.push_back(BindOne(request));
    return answers;
}

void PerKeyRegistrar::AnswerLater(const void* owner, BindingAnswer answer)
{
    Held* held = Find(owner);
    if (!held)
        return;
    held->Answer = answer;
    held->Generation = ++FGeneration;
    Deliver(owner, held->Generation, std::move(answer));
}

void PerKeyRegistrar::Deliver(const void* owner, unsigned generation, BindingAnswer answer)
{
    FPost([this, alive = FAlive, owner, generation, answer = std::move(answer)] {
        if (!*alive)
            return;
        const Held* held = Find(owner);
        // Released or asked for anew since: this answer is no longer the news.
        if (!held || held->Generation != generation || !FOnAnswer)
            return;
        FOnAnswer(owner, answer);
    });
}

void PerKeyRegistrar::Pressed(const void* owner) const
{
    const Held* held = Find(owner);
    if (held && held->Answer.What == BindingAnswer::State::Bound && FOnPress)
        FOnPress(owner);
}

}  // namespace vantroo
