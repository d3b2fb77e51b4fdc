#pragma once
// The dataset commands' refusals as the message boxes the user is shown.

#include "app/outcome.hpp"
#include "datasets/refusal.hpp"

namespace moricca::app {

/// The box of a refusal, with its kind, title and text.
inline Message message_of(const datasets::Refusal& refusal) {
    MessageKind kind = MessageKind::error;
    if (refusal.box == datasets::Refusal::Box::information) kind = MessageKind::information;
    if (refusal.box == datasets::Refusal::Box::warning) kind = MessageKind::warning;
    return {kind, refusal.title, refusal.text};
}

}  // namespace moricca::app
