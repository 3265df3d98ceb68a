#pragma once
// The set-and-answer contract of IHotKeyRegistrar over a system that binds
// one key at a time and answers at once (X11 grabs, RegisterHotKey, sway's
// bindsym, GNOME's custom shortcuts): a back end says how to bind and
// release one key; this keeps the set, works out what changed and posts the
// answers to the event loop.

#include <functional>
#include <memory>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class PerKeyRegistrar : public IHotKeyRegistrar {
public:
    // Runs a call later, from the event loop, on the user-interface thread.
    using Post = std::function<void(std::function<void()>)>;

    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override;
    void Request(const std::vector<BindingRequest>& set) override;

protected:
    explicit PerKeyRegistrar(Post post);
    ~PerKeyRegistrar() override;

    // Binds one combination for owner (never held by another owner of the
    // set: that is refused before it gets here); the system's answer.
    virtual BindingAnswer BindOne(const BindingRequest& request) = 0;
    // Releases what BindOne bound for owner. Called for every owner that
    // leaves the set after BindOne or BindMany was asked for it, whatever
    // its answer now (a key lost later may still be the back end's to
    // watch); nothing to do for one the system refused.
    virtual void ReleaseOne(const void* owner) = 0;
    // Binds several at once; the answers in the same order. A system whose
    // every answer is a round trip asks for all of them before it waits.
    virtual std::vector<BindingAnswer> BindMany(const std::vector<BindingRequest>& requests);

    // The back end learnt something new about a binding (the keyboard map
    // changed, the desktop came back): posted as the owner's new answer, if
    // the owner is still in the set by then.
    void AnswerLater(const void* owner, BindingAnswer answer);
    // A press of owner's combination: to the press handler, now.
    void Pressed(const void* owner) const;
    // The set as last requested, in its order.
    const std::vector<BindingRequest>& Set() const { return FSet; }
    // The answer in force for owner (null: not in the set).
    const BindingAnswer* AnswerOf(const void* owner) const;

private:
    struct Held {
        BindingRequest Request;
        BindingAnswer Answer;
        unsigned Generation = 0;  // a posted answer for an older one is dropped
        bool Asked = false;       // went to BindMany: ReleaseOne when it leaves
    };
    Held* Find(const void* owner);
    const Held* Find(const void* owner) const;
    void Deliver(const void* owner, unsigned generation, BindingAnswer answer);

    Post FPost;
    PressHandler FOnPress;
    AnswerHandler FOnAnswer;
    std::vector<BindingRequest> FSet;
    std::vector<Held> FHeld;
    unsigned FGeneration = 0;
    // Cleared on destruction: answers posted before it are dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vantroo
