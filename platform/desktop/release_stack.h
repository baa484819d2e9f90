// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Undo steps registered the moment each acquisition succeeds, run in reverse order on every end.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace desktop {

class ReleaseStack {
public:
    ReleaseStack() = default;
    ReleaseStack(const ReleaseStack&) = delete;
    ReleaseStack& operator=(const ReleaseStack&) = delete;
    ~ReleaseStack() { releaseAll(); }

    void add(std::function<void()> release) { releases_.push_back(std::move(release)); }
    bool empty() const { return releases_.empty(); }

    // Runs every registered release, newest first; harmless when there is none.
    void releaseAll() {
        while (!releases_.empty()) {
            const std::function<void()> release = std::move(releases_.back());
            releases_.pop_back();
            release();
        }
    }

private:
    std::vector<std::function<void()>> releases_;
};

}  // namespace desktop
