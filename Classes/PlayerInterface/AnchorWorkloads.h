#pragma once

// The performance anchors' measurement modes, chosen by ANCHOR_WORKLOAD (the peers' harness sets
// it): each prints its "ANCHOR " result line on stdout and asks the player to quit.
//   startup: after the first presented frame, the wall clock in microseconds;
//   home:    the same after the first frame presented once the start scene has handed over to
//            the next one (the game's loading scene to its home screen);
//   sprites: frames per second over ANCHOR_SECONDS (5) after ANCHOR_WARMUP (1) seconds, while the
//            sprites bundle's behaviour moves ANCHOR_N bunnies every frame;
//   frames:  frames per second over ANCHOR_SECONDS (5) after the first ANCHOR_WARMUP_FRAMES (120)
//            frames, whatever the bundle shows, on a frame clock (each frame advances 1/60 s and
//            background scene loads take fixed frames): scripted taps, given by frame, meet the
//            same screens in every run, and the warm-up can end once they reach the one measured;
//   physics: after ANCHOR_STEPS (300) fixed steps of the physics bundle, the 2D physics world's
//            step time (the engine's own fixed step, timed around the 2D module's entry), the
//            frame time, and how many bodies ended inside the box and asleep.
enum class AnchorWorkload
{
    kNone,
    kStartup,
    kHome,
    kSprites,
    kFrames,
    kPhysics,
    kPhysics3D,
};

AnchorWorkload RequestedAnchorWorkload();

// Called once the first scene has loaded (which resets the clocks); the physics workload wraps the
// 2D module's fixed-step entry and advances every frame by one fixed timestep.
void InstallAnchorWorkload(AnchorWorkload workload);

// Called after every player frame, firstPresent set on the frame that first presented: prints the
// workload's line and asks to quit once its measurement is complete.
void AnchorWorkloadAfterFrame(AnchorWorkload workload, bool firstPresent);
