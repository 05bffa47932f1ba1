#pragma once

// What the three parts of the till benchmark share.

namespace valtora::bench {

// The first argument that makes this program the start-up measure's child.
inline constexpr const char* tillChildFlag = "--till-child";

// The child's part: a bare window, the till up to its sign-in screen, or the bare open of the same
// files. Answers the process's exit status.
int runTillChild(int argc, char** argv);

// The recovery database key the start-up measure's till and its bare open share (64 hex digits).
inline constexpr const char* tillRecoveryKey = "8f0e6a2b4c1d3e5f7a9b0c2d4e6f8a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e0f";

// Drops the parts' widgets and databases while the application still exists.
void releasePostFixture();
void releaseSyncFixture();
inline void releaseTillFixtures()
{
    releasePostFixture();
    releaseSyncFixture();
}

} // namespace valtora::bench
