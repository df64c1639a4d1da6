#include "expr/RandomSequence.h"

#include <bit>
#include <chrono>

namespace kes {

namespace {

// The sequence behind rand: negative arguments reseed it, zero repeats the last number and
// positive arguments draw the next one. Numbers have single precision, in [0, 1).
class RandomSequence {
public:
    double draw(double x)
    {
        if (x < 0) {
            state_ = seed_from(x);
            last_ = next();
        } else if (x > 0 || !drawn_) {
            last_ = next();
        }
        drawn_ = true;
        return last_;
    }

    void reseed(std::uint32_t seed)
    {
        state_ = seed == 0 ? 1U : seed;
        drawn_ = false;
    }

private:
    static std::uint32_t seed_from(double x)
    {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(x));
        bits ^= bits >> 16;
        bits *= 0x7feb352dU;
        bits ^= bits >> 15;
        return bits == 0 ? 1U : bits;
    }

    // Xorshift step; the top 24 bits make a float in [0, 1) exactly.
    double next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * 0x1.0p-24f;
    }

    std::uint32_t state_ = 0x9e3779b9U;
    double last_ = 0.0;
    bool drawn_ = false;
};


RandomSequence sequence;

}  // namespace

double rand_value(double x) { return sequence.draw(x); }

void reseed_rand(std::uint32_t seed) { sequence.reseed(seed); }

void randomize_rand()
{
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    reseed_rand(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

}  // namespace kes
