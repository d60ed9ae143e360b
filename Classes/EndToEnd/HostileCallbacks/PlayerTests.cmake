# Every scene's hostile handler does every action from inside its callback: a tap's OnMouseDown,
# 3D trigger stays (a zone switching itself off, one switching off the other balls), 3D collision
# entries, 2D trigger entries, joint breaks, particle collisions, OnAnimatorMove, OnAnimatorIK,
# state machine behaviour messages, clip events (the animator's and the legacy animation
# component's), OnWillRenderObject and OnPreRender, image filters' OnRenderImage (final and
# opaque-only), delayed calls, SendMessage, an RPC and resumed coroutines. The player walks through
# all thirteen scenes and exits 0; the witnesses still get every message of the step or frame in
# which the handler acted, and what was destroyed or switched off before its turn gets none.
# Immediate destruction is refused, with the engine's message, in the physics messages, the state
# machine behaviour messages and the clip events only.
zolva_add_end_to_end_bundle(HostileCallbacks HostileCallbacksScripts ZolvaEngineUIAssembly)
add_dependencies(HostileCallbacksBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerSurvivesHostileCallbacks DATA ${CMAKE_CURRENT_BINARY_DIR}/HostileCallbacks/Data FRAMES 150
  ARGS --tap 2:512:384
  EXPECT_COUNT
    "Director: [a-z0-9]+ starts=13" "Director: messages starts=1" "wrecks in=26" "Exception=0"
    "Destroying GameObjects immediately is not permitted=33" "Destroying components immediately is not permitted=11"
    "Button: wrecks in OnMouseDown=1"
    "ZoneSelf: OnTriggerStay=1" "A[123]: OnTriggerStay=1" "ZoneOthers: OnTriggerStay=1" "B[123]: OnTriggerStay=1"
    "ZoneAll: OnTriggerStay=1" "ZoneWitness: OnTriggerStay W[123]=3" "W[123]: OnTriggerStay ZoneWitness=3"
    "ZoneWitness: OnTriggerEnter W[123]=3"
    "Crate1: wrecks in OnCollisionEnter=1" "Ground: OnCollisionEnter Crate[1-5]=5" "Crate[45]: OnCollisionEnter Ground=2"
    "Zone2DAll: wrecks in OnTriggerEnter2D=1" "Zone2DWitness: OnTriggerEnter2D Q[123]=3" "Q[123]: OnTriggerEnter2D Zone2DWitness=3"
    "Hinge1: wrecks in OnJointBreak=1" "Hinge4: OnJointBreak=1"
    "Rain1: wrecks in OnParticleCollision=1" "Rain4: OnParticleCollision Block4=1" "Block4: OnParticleCollision Rain4=1"
    "Walker1: wrecks in OnAnimatorMove=1" "Walker4: OnAnimatorMove=1" "Walker[23]: OnAnimatorMove=0"
    "F1: wrecks in OnAnimatorIK=1" "F4: OnAnimatorIK=1" "F[23]: OnAnimatorIK=0"
    "E1: wrecks in OnStateEnter=1" "E2: OnState[A-Za-z]+=0" "V1: wrecks in OnStateMove=1" "V2: OnStateEnter=1" "V2: OnStateMove=0"
    "K1: wrecks in OnStateIK=1" "K2: OnStateMove=1" "K2: OnStateIK=0" "U1: wrecks in OnStateUpdate=1" "U2: OnStateUpdate=1" "U2: OnStateMove=1"
    "X1: wrecks in OnStateExit=1" "X1: OnStateExit X2=1" "X2: OnStateExit=1"
    "SW: OnStateEnter=2" "SW: OnStateExit=1" "SW: OnStateUpdate=7" "SW: OnStateMove=10" "SW: OnStateIK=10"
    "P1: wrecks in Beat=1" "P4: Beat=1" "P[23]: Beat=0" "L1: wrecks in Beat=1" "L4: Beat=1" "L[23]: Beat=0"
    "R1: wrecks in OnWillRenderObject=1" "Eye1: wrecks in OnPreRender=1" "R4: OnBecameVisible=1" "R4: OnWillRenderObject=2"
    "Eye3: OnPreRender=1" "Eye3: OnPostRender=1" "Eye[12]: OnPostRender=0"
    "View1: wrecks in OnRenderImage=1" "View1: OnRenderImage after=0" "View2: OnRenderImage next=0"
    "View3: wrecks in OnRenderImage=1" "View3: OnRenderImage gone=0" "View3: OnRenderImage kept=1"
    "View4: wrecks in OnRenderImage=1" "View4: OnRenderImage after=0" "View4: OnPostRender=0" "View5: OnRenderImage witness=1"
    "M1: wrecks in Later=1" "M[5678]: Later=4" "W: Later=1" "M[23]: Later=0"
    "M7: wrecks in Poke=1" "M[567]: Poke=3" "M8: Poke=0" "W: Poke=1"
    "M4: wrecks in Strike=1"
    "M5: wrecks in Resume=1" "W: Resume=1" "M[678]: Resume=0"
  EXPECT_OUTPUT "Director: mouse starts.*Director: triggers starts.*Director: collisions starts.*Director: triggers2d starts.*Director: joints starts.*Director: particles starts.*Director: animator starts.*Director: ik starts.*Director: states starts.*Director: legacy starts.*Director: rendering starts.*Director: filters starts.*Director: messages starts")
# The UI scene on its own: the first scene hands over to it. In frame 6 touches land on Far (first),
# Press, Check, Slide, View and Field; Slide and View are dragged on, and Field is typed into in
# frame 8. Far is still served after the raycaster before its own destroyed itself; the receivers
# after a handler that destroyed them or itself get nothing more; the field's handler loads the
# messages scene.
zolva_add_player_test(PlayerSurvivesHostileUIEvents DATA ${CMAKE_CURRENT_BINARY_DIR}/HostileCallbacks/Data FRAMES 16
  ENV ZOLVA_HOSTILE_SCENE=ui
  ARGS --tap 6:910:78 --tap 6:120:128 --tap 6:80:278 --drag 6:300:298:500:298:3 --drag 6:850:518:850:318:4 --tap 6:290:478
       --type 8:AB
  EXPECT_COUNT "Exception=0" "Director: ui starts=1" "Director: messages starts=1"
    "Lens: wrecks in Raycast=1" "Far: OnPointerEnter=1" "Far: OnPointerDown=1" "Far: OnPointerUp=1" "Far: OnPointerClick=1" "Shade: =0"
    "Press: wrecks in OnPointerDown=1" "PressWitness: OnSelect=1" "PressWitness: OnPointerDown=0" "Press: OnPointerUp=0" "Press: OnClick=0"
    "Slide: wrecks in OnValue=1" "Slide: OnPointerDown=0"
    "Check: wrecks in OnToggle=1" "Check: OnPointerClick=0"
    "View: wrecks in OnScroll=1" "View: OnDrag=2" "View: OnEndDrag=0"
    "Field: wrecks in OnText=1" "Field: OnText=1"
  EXPECT_OUTPUT "Lens: wrecks in Raycast.*Far: OnPointerDown.*Press: wrecks in OnPointerDown.*Slide: wrecks in OnValue.*Check: wrecks in OnToggle.*View: wrecks in OnScroll.*Field: wrecks in OnText.*Director: messages starts")
# The character-controller scene on its own: Runner's hit handler acts in the controllers' first
# moves; the witness Walker still hits its block, Racer (switched off first) hits nothing.
zolva_add_player_test(PlayerSurvivesHostileControllerHits DATA ${CMAKE_CURRENT_BINARY_DIR}/HostileCallbacks/Data FRAMES 12
  ENV ZOLVA_HOSTILE_SCENE=controller
  EXPECT_COUNT "Exception=0" "Director: controller starts=1" "Director: messages starts=1"
    "Runner: wrecks in OnControllerColliderHit=1" "Runner: OnControllerColliderHit Block=1" "Racer: OnControllerColliderHit=0"
    "Walker: OnControllerColliderHit Block3=1"
    "Destroying GameObjects immediately is not permitted=3" "Destroying components immediately is not permitted=1"
  EXPECT_OUTPUT "Runner: wrecks in OnControllerColliderHit.*Walker: OnControllerColliderHit Block3.*Director: messages starts")
