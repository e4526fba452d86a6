#pragma once

// What the tests' stand-in helpers do on request in place of their work, so that the
// program's side can be tried against every way a helper fails. An action is crash, hang,
// spin (burns CPU time), exit, garbage (a frame that is no answer), huge (a length beyond
// any answer), or once:<marker>:<action> (only while the marker file does not exist; it is
// created first, so the next helper behaves). Anything else does nothing.

#include <string>
#include <string_view>

// The bytes the garbage and huge actions send, which depend on the helper's protocol.
struct HelperNonsense
{
    std::string_view garbage; // a whole frame whose content no answer has
    std::string_view huge; // the head of a frame longer than any answer
};

// Acts on the helper's socket fd. Returns only when the action is to behave.
void Misbehave(int fd, std::string action, const HelperNonsense& nonsense);
