extends Node2D
# Start-up: the wall clock right after the first frame is drawn and presented, then quit.

func _ready():
	yield(VisualServer, "frame_post_draw")
	print("ANCHOR workload=startup engine=godot first_frame_epoch_ms=%d" % OS.get_system_time_msecs())
	get_tree().quit()
