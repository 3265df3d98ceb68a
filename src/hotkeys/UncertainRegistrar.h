#pragma once
// A registrar whose bindings may never see a press although the system took
// them (X11 grabs through XWayland fire only while an X11 window has the
// keyboard focus): every "bound" it answers is told as "not known to work",
// so no key is shown as working where that cannot be known.

#include <memory>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class UncertainRegistrar final : public IHotKeyRegistrar {
public:
    explicit UncertainRegistrar(std::unique_ptr<IHotKeyRegistrar> inner) : FInner(std::move(inner)) {}

    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override
    {
        FInner->SetHandlers(std::move(onPress), [onAnswer = std::move(onAnswer)](const void* owner,
                                                                                  const BindingAnswer& answer) {
            onAnswer(owner, answer.What == BindingAnswer::State::Bound ? BindingAnswer::Unknown() : answer);
        });
    }
    void Request(const std::vector<BindingRequest>& set) override { FInner->Request(set); }
    bool AsksForApproval() const override { return FInner->AsksForApproval(); }
    void AskAgain() override { FInner->AskAgain(); }
    std::string PressActivationToken() const override { return FInner->PressActivationToken(); }

private:
    std::unique_ptr<IHotKeyRegistrar> FInner;
};

}  // namespace vantroo
