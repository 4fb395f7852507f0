#pragma once

#include "preview/TAction.h"

#include <array>
#include <cstddef>

namespace glance {

// The main window's action manager: its six actions, in the order of the actions table, all of the
// category "View". The actions are Qt children of the owner; this object only lists them.
class TMainActions {
public:
    static constexpr std::size_t kCount = 6;

    explicit TMainActions(QWidget* owner);

    const std::array<TAction*, kCount>& Actions() const { return FActions; }
    // The action of that name; null when there is none.
    TAction* Find(const QString& name) const;

private:
    std::array<TAction*, kCount> FActions;
};

} // namespace glance
