// The analog and POV modules: per channel a value, one primary registration
// and a list of extra registrations drawn from a small shared pool.
#include "dunmoss/input/channels.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dunmoss/input/joystick.h"
#include "dunmoss/runtime/fatal.h"

namespace {

struct ExtraRegistration {
    bool used;
    int32_t channel;
    int32_t* address;
};

template <int32_t N>
struct ChannelBank {
    int32_t rest_value;  // value of every channel after set-up
    void (*count_use)(int32_t channel, int delta);
    bool set_up = false;
    std::array<int32_t, N> value{};
    std::array<int32_t*, N> primary{};
    std::array<std::vector<int32_t>, N> extras_of{};  // record indices, newest first
    std::array<ExtraRegistration, CHANNEL_EXTRA_REGISTRATIONS> extra{};
};

ChannelBank<ANALOG_CHANNELS> analog{0, joystick_use_axis};
ChannelBank<POV_CHANNELS> pov{-1, joystick_use_hat};

template <int32_t N>
void unregister(ChannelBank<N>& bank, int32_t number) {
    if (number < 0) return;
    if (number < N) {
        if (bank.primary[number] == nullptr) return;
        bank.primary[number] = nullptr;
        bank.count_use(number, -1);
        return;
    }
    const int32_t index = number - N;
    if (index >= CHANNEL_EXTRA_REGISTRATIONS || !bank.extra[index].used) return;
    ExtraRegistration& e = bank.extra[index];
    auto& list = bank.extras_of[e.channel];
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
    e.used = false;
    e.address = nullptr;
    bank.count_use(e.channel, -1);
}

template <int32_t N>
void clear(ChannelBank<N>& bank) {
    for (int32_t number = 0; number < N + CHANNEL_EXTRA_REGISTRATIONS; ++number)
        unregister(bank, number);
    bank.value.fill(bank.rest_value);
}

template <int32_t N>
int32_t register_on(ChannelBank<N>& bank, int32_t channel, int32_t* address, const char* warning) {
    if (channel < 0 || channel >= N || address == nullptr) return -1;
    int32_t number;
    if (bank.primary[channel] == nullptr) {
        bank.primary[channel] = address;
        number = channel;
    } else {
        debug_trace("WARNING", "%s", warning);
        const auto free = std::find_if(bank.extra.begin(), bank.extra.end(),
                                       [](const ExtraRegistration& e) { return !e.used; });
        if (free == bank.extra.end()) return -1;
        const int32_t index = static_cast<int32_t>(free - bank.extra.begin());
        *free = {true, channel, address};
        auto& list = bank.extras_of[channel];
        list.insert(list.begin(), index);
        number = N + index;
    }
    *address = bank.value[channel];
    bank.count_use(channel, +1);
    return number;
}

template <int32_t N>
void write_value(ChannelBank<N>& bank, int32_t channel, int32_t value) {
    bank.value[channel] = value;
    if (bank.primary[channel]) *bank.primary[channel] = value;
    for (int32_t index : bank.extras_of[channel]) *bank.extra[index].address = value;
}

}  // namespace

int analog_setup() {
    if (analog.set_up) {
        debug_trace("WARNING", "Virtual analog setup called when already setup");
        return 1;
    }
    clear(analog);
    analog.set_up = true;
    return 1;
}

void analog_tidyup() {
    if (!analog.set_up) {
        debug_trace("WARNING", "Virtual analog tidyup without previous setup.");
        return;
    }
    clear(analog);
    analog.set_up = false;
}

int32_t analog_register(int32_t channel, int32_t* address) {
    return register_on(analog, channel, address, "Analog channel registered to two functions");
}

void analog_unregister(int32_t registration) { unregister(analog, registration); }

void analog_set(int32_t channel, int32_t value) {
    if (channel >= 0 && channel < ANALOG_CHANNELS) write_value(analog, channel, value);
}

int pov_setup() {
    if (pov.set_up) {
        debug_trace("WARNING", "Virtual pov setup called when already setup");
        return 1;
    }
    clear(pov);
    pov.set_up = true;
    return 1;
}

void pov_tidyup() {
    if (!pov.set_up) {
        debug_trace("WARNING", "Virtual pov tidyup without previous setup.");
        return;
    }
    clear(pov);
    pov.set_up = false;
}

int32_t pov_register(int32_t channel, int32_t* address) {
    return register_on(pov, channel, address, "POV channel registered to two functions");
}

void pov_unregister(int32_t registration) { unregister(pov, registration); }

void pov_set(int32_t channel, int32_t value) {
    if (channel < 0 || channel >= POV_CHANNELS || pov.value[channel] == value) return;
    write_value(pov, channel, value);
}
