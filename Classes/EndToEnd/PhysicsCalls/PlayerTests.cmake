# Scripts drive a 3D body and its collider and a 2D body through the bodies', colliders' and
# queries' calls, and every result reaches the log: the crate's switches read back as set, its
# velocity moves it along +x at its height, made kinematic it is moved and turned to (1, 2, 3) and
# 90 degrees, its bounds and its own ray follow it, and a sphere cast passes the layer-2 sphere to
# hit the ball (10 - 1 - 0.5 below its start). The 2D rays name the hull, its body the cart (the
# transform of a hit) and none for the post, alike with the depth range given either way round;
# the cart, made dynamic and pushed up, rises, and then moves along +x.
zolva_add_end_to_end_bundle(PhysicsCalls PhysicsCallsScripts)
zolva_add_player_test(PlayerDrivesBodiesAndColliders DATA ${CMAKE_CURRENT_BINARY_DIR}/PhysicsCalls/Data FRAMES 12
  EXPECT_COUNT
    "Crate: useGravity True, isKinematic False=1"
    "Crate: useGravity now False=1"
    "Crate: moved along \\+x True, kept its height True, kept its turn True=1"
    "Crate: isKinematic now True=1"
    "Crate: at \\(1\\.00, 2\\.00, 3\\.00\\) turned 90\\.00=1"
    "Crate: bounds centre \\(1\\.00, 2\\.00, 3\\.00\\) size \\(1\\.00, 1\\.00, 1\\.00\\)=1"
    "Crate: its ray hits Crate at 7\\.50, point \\(1\\.00, 2\\.50, 3\\.00\\), normal \\(0\\.00, 1\\.00, 0\\.00\\)=1"
    "Crate: its ray within 5 hits False=1"
    "Crate: sphere cast hits Ball at 8\\.50=1"
    "Cart: ray onto the hull hits Hull \\(Cart, transform Cart\\) at \\(-10\\.00, 0\\.50\\), normal \\(0\\.00, 1\\.00\\), fraction 0\\.45=1"
    "Cart: ray onto the post hits Post \\(no body, transform Post\\) at \\(-14\\.00, 0\\.50\\), normal \\(0\\.00, 1\\.00\\), fraction 0\\.45=1"
    "Cart: ray with a reversed depth range hits Hull \\(Cart, transform Cart\\) at \\(-10\\.00, 0\\.50\\)=1"
    "Cart: ray past both hits nothing=1"
    "Cart: all along the row: Post 0\\.15, Hull 0\\.55=1"
    "Cart: the hull is attached to Cart, the post to nothing=1"
    "Cart: rose after the impulse True=1"
    "Cart: moved along \\+x True=1"
    "Internal call .* has no engine function=0")
