#pragma once
// The link-loss clean-up and the link-state display: what happens when the
// link is lost or given up (HandleLinkLost, RestartLink), when link
// establishment meets too many line errors (DisableLinkForErrors), and when the
// status poll's first reply shows the link up (ShowLinkUpState).

#include <QString>
#include <functional>
#include <vector>

namespace kv {

class LinkEngine;
class LinkLossView;

class LinkLoss {
public:
    explicit LinkLoss(LinkEngine& engine, LinkLossView* view = nullptr);

    // Installs HandleLinkLost and RestartLink as the engine's link-loss hooks.
    void install();
    void setView(LinkLossView* view) { view_ = view; }
    LinkLossView* view() const { return view_; }

    void HandleLinkLost();
    void RestartLink();
    void ShowLinkDownState();
    void ClearLinkDisplays();
    void DisableLinkForErrors();
    void ShowLinkUpState();
    // The front panel closing with the main window: takes a relay-server link
    // down and waits in the "Disconnecting from Server." box. Returns whether it did.
    bool UnloadFrontpanel();

    static QString DisabledMessage(int connectionType);

    // Subsystems that end work of their own when the link is lost (after the
    // windows above were closed), or pick it up again when it is back.
    std::vector<std::function<void()>> linkLostHooks;
    std::vector<std::function<void()>> linkUpHooks;

private:
    LinkLossView& panels();

    LinkEngine& engine_;
    LinkLossView* view_;
};

} // namespace kv
