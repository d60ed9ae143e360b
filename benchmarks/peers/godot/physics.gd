extends Node2D
# 2D physics: ANCHOR_N circles (r = 8 px) dropped into a 640x960 box, stepped ANCHOR_STEPS times at
# 60 Hz with nothing drawn. Run with --fixed-fps 60, so each frame is one physics step. A step is
# timed from this node's _physics_process to its _process, which spans the server's step; a frame
# from one _process to the next.

var count = 500
var steps = 300
var bodies = []
var step_start_us = 0
var last_process_us = -1
var step_ms = []
var frame_ms = []

func setting(name, fallback):
	var text = OS.get_environment(name)
	if text == "":
		return fallback
	return int(text)

func wall(x0, y0, x1, y1, material):
	var body = StaticBody2D.new()
	body.position = Vector2((x0 + x1) / 2.0, (y0 + y1) / 2.0)
	body.physics_material_override = material
	var shape = CollisionShape2D.new()
	shape.shape = RectangleShape2D.new()
	shape.shape.extents = Vector2((x1 - x0) / 2.0, (y1 - y0) / 2.0)
	body.add_child(shape)
	add_child(body)

func _ready():
	count = setting("ANCHOR_N", 500)
	steps = setting("ANCHOR_STEPS", 300)
	var material = PhysicsMaterial.new()
	material.friction = 0.5
	material.bounce = 0.0
	wall(0, 940, 640, 960, material)
	wall(0, 0, 20, 960, material)
	wall(620, 0, 640, 960, material)
	var circle = CircleShape2D.new()
	circle.radius = 8.0
	for i in range(count):
		var row = i / 25
		var body = RigidBody2D.new()
		body.position = Vector2(80 + 20 * (i % 25) + (10 if row % 2 == 1 else 0), 40 + 20 * row)
		body.physics_material_override = material
		body.linear_damp = 0.0
		body.angular_damp = 0.0
		var shape = CollisionShape2D.new()
		shape.shape = circle
		body.add_child(shape)
		add_child(body)
		bodies.append(body)

func _physics_process(_delta):
	step_start_us = OS.get_ticks_usec()

func _process(_delta):
	var now = OS.get_ticks_usec()
	if step_start_us == 0:
		return
	step_ms.append((now - step_start_us) / 1000.0)
	if last_process_us >= 0:
		frame_ms.append((now - last_process_us) / 1000.0)
	last_process_us = now
	step_start_us = 0
	if step_ms.size() < steps:
		return
	var inside = 0
	var sleeping = 0
	for body in bodies:
		var p = body.position
		if p.x > 20 and p.x < 620 and p.y > -200 and p.y < 940:
			inside += 1
		if body.sleeping:
			sleeping += 1
	var step_mean = mean(step_ms)
	var frame_mean = mean(frame_ms)
	var sorted = step_ms.duplicate()
	sorted.sort()
	var median = sorted[sorted.size() / 2]
	if sorted.size() % 2 == 0:
		median = (sorted[sorted.size() / 2 - 1] + median) / 2.0
	print("ANCHOR workload=physics engine=godot bodies=%d steps=%d step_ms_mean=%.4f step_ms_median=%.4f steps_per_s=%.1f frame_ms_mean=%.4f frames_per_s=%.1f inside=%d sleeping=%d" % [count, steps, step_mean, median, 1000.0 / step_mean, frame_mean, 1000.0 / frame_mean, inside, sleeping])
	get_tree().quit()

func mean(values):
	var sum = 0.0
	for v in values:
		sum += v
	return sum / max(1, values.size())
