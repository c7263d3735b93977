// Files and folders for the tests that run view-steps on a class's files.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

// A new folder of the test's own under the test temporary folder, named from name, so that
// tests running side by side never share files.
std::string freshFolder(const std::string& name);

// Writes text as the whole of path with exactly mode; fails the test when it cannot.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644);

// The names in a folder, sorted; empty when it does not exist.
std::set<std::string> filesIn(const std::string& dir);
