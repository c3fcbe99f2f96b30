// "aircraft.dat": any bytes give a type table whose angles, rates and speeds
// stay within the ranges the flight laws work in, or the reader's fatal
// message; never a read past the input.
#include <cstdlib>

#include "sim/ai/aircraft.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("ai_aircraft_data", "aircraft.dat", data, size, [](FileHandle* file) {
        std::vector<AircraftType> types;
        read_aircraft_types(file, "aircraft.dat", types);
        for (const AircraftType& t : types) {
            for (const int32_t angle : {t.climb_angle, t.dive_angle, t.bank_angle})
                if (angle < -32760 || angle > 32760) std::abort();
            for (const int32_t rate : {t.roll_rate, t.turn_rate, t.pitch_rate})
                if (rate < 0 || rate > 32760) std::abort();
            for (const int32_t speed : {t.take_off_speed, t.landing_speed, t.taxi_speed, t.acceleration})
                if (speed < 0) std::abort();
        }
    });
    return 0;
}
