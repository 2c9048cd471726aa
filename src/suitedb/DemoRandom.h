#pragma once

#include <QList>

#include <random>

namespace suitedb {

// The demo's only source of chance: seeded, so that every demo made with the same sizes holds the
// same rows. Only the engine's raw output is used (the standard distributions differ between
// libraries).
class DemoRandom
{
public:
    explicit DemoRandom(quint32 seed) : m_engine(seed) {}

    int below(int n) { return n <= 0 ? 0 : int(m_engine() % quint32(n)); }
    int between(int low, int high) { return low + below(high - low + 1); } // both ends included
    bool chance(int percent) { return below(100) < percent; }

    template <typename T> const T& pick(const QList<T>& items) { return items.at(below(int(items.size()))); }

private:
    std::mt19937 m_engine;
};

} // namespace suitedb
