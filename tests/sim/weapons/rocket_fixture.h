// Shared by the rocket, trail and flare tests: the projectile fixture with
// the rocket, submunition, exhaust, trail and flare shapes as small quads,
// the trail and flare classes, flat ground at 0 m and a frame of 10 ms.
#pragma once

#include <string>

#include "dunmoss/scene/light.h"
#include "sim/network/net_record.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/sm_trail.h"
#include "weapons_fixture.h"

namespace weapons_test {

class RocketFixture : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        for (const char* name : {"M_hyd.fsd", "hyd_subm.FSD", "misglow.fsd", "trail.fsd", "trail2.fsd", "trail3.fsd",
                                 "trail4.fsd", "flare.fsd"})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(256)));
        ASSERT_EQ(init_Sm_trail_class(), 1);
        ASSERT_EQ(init_Flare_class(), 1);
        flat_ground(0);
        frame_delta = 1;
        frame_ms = 10;
        clear_lights();
        net_record = NetRecord{};
    }
    void TearDown() override {
        retired().push_back(class_sm_trail);
        retired().push_back(class_flare);
        clear_lights();
        WeaponsFixture::TearDown();
    }

    // A rocket placed by hand for the flight step: no launch, no aim point.
    RocketData& bare_rocket(const Vector& at, const Matrix& m, const Vector& fine, int32_t motor) {
        const int32_t id = new_object(class_rocket);
        loose_.push_back(id);
        RocketData& r = *rocket_data(id);
        WorldData& world = r.weapon.amobile.mobile.world;
        world.base.x = at.x, world.base.y = at.y, world.base.z = at.z;
        world.matrix = m;
        world.orientation = &world.matrix;
        r.fine_velocity[0] = fine.x, r.fine_velocity[1] = fine.y, r.fine_velocity[2] = fine.z;
        r.motor_time = motor;
        r.aim[0] = r.aim[1] = r.aim[2] = ROCKET_NO_AIM;
        return r;
    }
    static Vector where(int32_t id) {
        const BaseData* b = base_data(id);
        return Vector{b->x, b->y, b->z};
    }
    // Nose straight down: x stays, y along -z's old place.
    static constexpr Matrix DOWN = {{4096, 0, 0, 0, 0, 4096, 0, -4096, 0, 0, 0, 0}};
};

}  // namespace weapons_test
