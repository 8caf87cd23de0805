#pragma once

// Show/hide animation of a screen panel, carried by a behaviour on the panel's own object.
class IPanelTween {
public:
    virtual ~IPanelTween() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void CallBack_Show() = 0;
    virtual void CallBack_Hide() = 0;
};
