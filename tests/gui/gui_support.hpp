#pragma once
// Helpers for window tests: answering modal boxes from inside their own event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace moricca::testing {

/// Once a modal window of type T is open, calls `act` with it (from inside the
/// modal loop). Gives up, closing every modal window, when none appears.
template <class T>
void when_modal(std::function<void(T*)> act, int attempts = 500) {
    QTimer::singleShot(10, [act = std::move(act), attempts] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(modal);
            return;
        }
        if (attempts > 0) {
            when_modal<T>(act, attempts - 1);
            return;
        }
        ADD_FAILURE() << "no modal window of the expected type appeared";
        while (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
    });
}

}  // namespace moricca::testing
