#pragma once

// What the tests' stand-in helpers do on request in place of their work, so that the
// program's side can be tried against every way a helper fails. An action is crash, hang,
// spin (burns CPU time), exit, garbage (a frame that is no answer), huge (a length beyond
// any answer), or once:<marker>:<action> (only while the marker file does not exist; it is
// created first, so the next helper behaves). Anything else does nothing. The stand-ins are
// confined as the real helpers are, so each action keeps to what their filter allows.

#include <string>
#include <string_view>

// The bytes the garbage and huge actions send, which depend on the helper's protocol.
struct HelperNonsense
{
    std::string_view garbage; // a whole frame whose content no answer has
    std::string_view huge; // the head of a frame longer than any answer
};

// An action as given, decided at the helper's start, before it confines itself: once:...
// becomes its action when this helper made the marker, and nothing when it was there.
std::string ArmMisbehaviour(const std::string& action);

// Acts on the helper's socket fd. Returns only when the action is to behave.
void Misbehave(int fd, const std::string& action, const HelperNonsense& nonsense);
