// The floor of the 2D physics workload: bare Box2D stepping the player's physics anchor scene (500
// circles of 8 pixels dropped into a 640 x 960 box, 30 pixels a metre, y up, friction 0.5, no
// bounce, gravity 980 pixels/s², 8 velocity and 3 position iterations) for 300 steps of 1/60 s,
// printing the anchors' physics line as the player does. ANCHOR_N and ANCHOR_STEPS change the
// counts.
//
//   ANCHOR_WORKLOAD=physics build/bin/Box2DFloor
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const float kPixelsPerMetre = 30.0f;
const float kBoxHeightPixels = 960.0f;

int Setting(const char* name, int fallback)
{
    const char* text = getenv(name);
    const int value = text != nullptr ? atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// A static box from pixel corners (y down, as the anchors lay the scene out).
void AddWall(b2World& world, float x0, float y0, float x1, float y1)
{
    b2BodyDef definition;
    definition.position.Set((x0 + x1) * 0.5f / kPixelsPerMetre, (kBoxHeightPixels - (y0 + y1) * 0.5f) / kPixelsPerMetre);
    b2Body* body = world.CreateBody(&definition);
    b2PolygonShape shape;
    shape.SetAsBox((x1 - x0) * 0.5f / kPixelsPerMetre, (y1 - y0) * 0.5f / kPixelsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.5f;
    body->CreateFixture(&fixture);
}

double Mean(const std::vector<double>& values)
{
    double total = 0.0;
    for (double value : values)
        total += value;
    return values.empty() ? 0.0 : total / double(values.size());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(middle), values.end());
    return values[middle];
}
} // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    const int count = Setting("ANCHOR_N", 500);
    const int steps = Setting("ANCHOR_STEPS", 300);
    b2World world(b2Vec2(0.0f, -980.0f / kPixelsPerMetre));
    AddWall(world, 0, 940, 640, 960);
    AddWall(world, 0, 0, 20, 960);
    AddWall(world, 620, 0, 640, 960);

    std::vector<b2Body*> bodies;
    b2CircleShape circle;
    circle.m_radius = 8.0f / kPixelsPerMetre;
    for (int i = 0; i < count; ++i)
    {
        const int row = i / 25;
        const float x = 80.0f + 20.0f * float(i % 25) + (row % 2 == 1 ? 10.0f : 0.0f);
        const float y = 40.0f + 20.0f * float(row);
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(x / kPixelsPerMetre, (kBoxHeightPixels - y) / kPixelsPerMetre);
        b2Body* body = world.CreateBody(&definition);
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        fixture.friction = 0.5f;
        fixture.restitution = 0.0f;
        body->CreateFixture(&fixture);
        bodies.push_back(body);
    }

    std::vector<double> stepMilliseconds, frameMilliseconds;
    float sumX = 0.0f, sumY = 0.0f;
    for (int step = 0; step < steps; ++step)
    {
        const Clock::time_point start = Clock::now();
        world.Step(1.0f / 60.0f, 8, 3);
        const Clock::time_point stepped = Clock::now();
        // The positions read back each frame, as a game draws them.
        for (const b2Body* body : bodies)
        {
            sumX += body->GetPosition().x;
            sumY += body->GetPosition().y;
        }
        const Clock::time_point end = Clock::now();
        stepMilliseconds.push_back(std::chrono::duration<double, std::milli>(stepped - start).count());
        frameMilliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }

    int inside = 0, sleeping = 0;
    for (const b2Body* body : bodies)
    {
        const float x = body->GetPosition().x * kPixelsPerMetre;
        const float y = kBoxHeightPixels - body->GetPosition().y * kPixelsPerMetre;
        inside += x > 20.0f && x < 620.0f && y > -200.0f && y < 940.0f;
        sleeping += !body->IsAwake();
    }
    const double stepMean = Mean(stepMilliseconds), frameMean = Mean(frameMilliseconds);
    printf("ANCHOR workload=physics engine=floor bodies=%zu steps=%zu step_ms_mean=%.4f step_ms_median=%.4f "
           "steps_per_s=%.1f frame_ms_mean=%.4f frames_per_s=%.1f inside=%d sleeping=%d checksum=%.1f\n",
           bodies.size(), stepMilliseconds.size(), stepMean, Median(stepMilliseconds), stepMean > 0.0 ? 1000.0 / stepMean : 0.0,
           frameMean, frameMean > 0.0 ? 1000.0 / frameMean : 0.0, inside, sleeping, double(sumX + sumY));
    return 0;
}
