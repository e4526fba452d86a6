#pragma once

// Keeps libmdb's own warnings (it prints to stderr on damaged data) off the terminal:
// while an object lives, file descriptor 2 points at /dev/null. Nested and concurrent
// silencers share one redirection; the last one to go restores the original.
// Other threads writing to stderr meanwhile lose their text, so it wraps only the
// libmdb calls of one query or one open.

class CStderrSilencer final
{
public:
    CStderrSilencer();
    ~CStderrSilencer();
    CStderrSilencer(const CStderrSilencer&) = delete;
    CStderrSilencer& operator=(const CStderrSilencer&) = delete;
};
