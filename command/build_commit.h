// The commit view-steps was built from, as git names it (its first 12 hexadecimal digits),
// read when the command is built (command/build_commit.cmake); empty when unknown: sources
// that are not a git checkout of their own (a tarball), or no git on the machine.
#pragma once

extern const char BUILD_COMMIT[];
