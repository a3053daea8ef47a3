#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstdint>

namespace sim {

// Small, fully specified generator (xoshiro256** seeded by splitmix64), so that the same seed
// gives the same call centre on every compiler and standard library.
class Random final
{
public:
    explicit Random(quint64 seed = 1) { reseed(seed); }

    void reseed(quint64 seed)
    {
        quint64 x = seed;
        for (quint64& s : m_s)
            s = splitMix(x);
    }

    quint64 next()
    {
        const quint64 result = rotl(m_s[1] * 5, 7) * 9;
        const quint64 t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform integer in [lo, hi], both included.
    int uniform(int lo, int hi)
    {
        if (hi <= lo)
            return lo;
        const quint64 span = quint64(qint64(hi) - qint64(lo) + 1);
        return int(qint64(lo) + qint64(next() % span));
    }

    bool chance(double p) { return real() < p; }

    double exponential(double mean) { return -mean * std::log(1.0 - real()); }

    // Log-normal with the given mean and a spread (sigma of the underlying normal).
    double logNormal(double mean, double sigma)
    {
        const double mu = std::log(mean) - sigma * sigma / 2.0;
        return std::exp(mu + sigma * normal());
    }

    double normal()
    {
        const double u1 = 1.0 - real();
        const double u2 = real();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

    // Poisson count for a small mean (Knuth); a normal approximation for large means.
    int poisson(double mean)
    {
        if (mean <= 0.0)
            return 0;
        if (mean > 30.0)
            return qMax(0, int(std::lround(mean + std::sqrt(mean) * normal())));
        const double limit = std::exp(-mean);
        double p = 1.0;
        int k = 0;
        do {
            ++k;
            p *= real();
        } while (p > limit);
        return k - 1;
    }

    // An independent stream derived from this one, for a sub-model.
    Random fork() { return Random(next()); }

private:
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    static quint64 splitMix(quint64& x)
    {
        quint64 z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    quint64 m_s[4] = {};
};

} // namespace sim
