extends Node2D
# Sprites: ANCHOR_N bunnies bouncing in the 640x960 window, moved a frame at a time. With
# ANCHOR_VARIANT=draw they are drawn by this node's _draw, one draw_texture each; otherwise each is
# a Sprite node.

var count = 1000
var warmup = 1.0
var seconds = 5.0
var variant = "nodes"
var texture
var sprites = []
var px = PoolRealArray()
var py = PoolRealArray()
var vx = PoolRealArray()
var vy = PoolRealArray()
var random = RandomNumberGenerator.new()
var start_us = 0
var counting_since_us = -1
var frames = 0

func setting(name, fallback):
	var text = OS.get_environment(name)
	if text == "":
		return fallback
	return float(text)

func _ready():
	count = int(setting("ANCHOR_N", 1000))
	warmup = setting("ANCHOR_WARMUP", 1.0)
	seconds = setting("ANCHOR_SECONDS", 5.0)
	if OS.get_environment("ANCHOR_VARIANT") != "":
		variant = OS.get_environment("ANCHOR_VARIANT")
	# The runner has no importer: the picture is decoded here into a texture without filtering.
	var image = Image.new()
	if image.load(OS.get_environment("PEER_BUNNY")) != OK:
		push_error("no bunny at PEER_BUNNY")
		get_tree().quit(1)
		return
	texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	random.seed = 12345
	px.resize(count)
	py.resize(count)
	vx.resize(count)
	vy.resize(count)
	for i in range(count):
		px[i] = random.randf() * 608.0
		py[i] = random.randf() * 928.0
		vx[i] = random.randf() * 10.0 - 5.0
		vy[i] = random.randf() * 10.0 - 5.0
		if variant == "nodes":
			var sprite = Sprite.new()
			sprite.texture = texture
			sprite.centered = false
			sprite.position = Vector2(px[i], py[i])
			add_child(sprite)
			sprites.append(sprite)
	start_us = OS.get_ticks_usec()

func _process(_delta):
	for i in range(count):
		var x = px[i] + vx[i]
		var y = py[i] + vy[i]
		vy[i] += 0.5
		if x > 608.0:
			x = 608.0
			vx[i] = -vx[i]
		elif x < 0.0:
			x = 0.0
			vx[i] = -vx[i]
		if y > 928.0:
			y = 928.0
			vy[i] *= -0.85
			if random.randf() < 0.5:
				vy[i] -= random.randf() * 6.0
		elif y < 0.0:
			y = 0.0
			vy[i] = 0.0
		px[i] = x
		py[i] = y
		if variant == "nodes":
			sprites[i].position = Vector2(x, y)
	if variant != "nodes":
		update()
	var now = OS.get_ticks_usec()
	if counting_since_us < 0:
		if now - start_us >= warmup * 1000000.0:
			counting_since_us = now
		return
	frames += 1
	var elapsed = (now - counting_since_us) / 1000000.0
	if elapsed >= seconds:
		print("ANCHOR workload=sprites engine=godot variant=%s n=%d frames=%d seconds=%.3f fps=%.2f" % [variant, count, frames, elapsed, frames / elapsed])
		get_tree().quit()

func _draw():
	if variant == "nodes":
		return
	for i in range(count):
		draw_texture(texture, Vector2(px[i], py[i]))
