// Every handler runs behind this guard: an exception that ends a command is shown by the
// platform's exception display and never reaches Qt's event loop.
#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "platform/platform.h"

namespace ui {

template <class Handler>
void RunGuarded(platform::IPlatform& platform, QWidget* owner, Handler&& handler) noexcept {
  try {
    try {
      std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
      platform.ShowException(owner, QString::fromUtf8(error.what()));
    } catch (...) {
      platform.ShowException(owner, QStringLiteral("不明な例外が発生しました"));
    }
  } catch (...) {
    // The display itself failed; there is nobody left to tell.
  }
}

}  // namespace ui
