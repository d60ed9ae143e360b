#!/usr/bin/env bash
# Runs fuzz targets of a libFuzzer build (build-fuzz/ or $ZOLVA_BUILD_DIR; see docs/fuzzing.md) for a
# while each, two at a time at low priority, each on a scratch copy of its seed corpus. A target
# whose resident memory passes its limit (512 MB, 2 GB for those that run the whole engine for
# frames) counts as a finding (libFuzzer's -rss_limit_mb), and so does an input that takes longer
# than a second (-timeout). Prints one line per target: its result, its
# peak resident memory and where its log is.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...] (default 600 seconds, every target).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZOLVA_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-600}"
shift || true
out="${ZOLVA_FUZZ_OUT:-$build_dir/fuzz-runs}"
# As for the sanitized tests: third-party leaks are suppressed, and undefined behaviour is a finding.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/cmake/LeakSanitizer.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# The address sanitizer keeps 64 MB of freed blocks in quarantine instead of its default 256 MB:
# with the headers of millions of small freed blocks the rich-text target passed 512 MB while its
# live heap stayed near 30 MB, so the limit measured the sanitizer rather than the engine.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"

# Target and seed folder (an empty one for a target that starts from nothing).
declare -A corpus=(
  [SerializedFileFuzz]=Runtime/Serialization/Fuzz/Corpus
  [AssetBundleFuzz]=Runtime/Serialization/Fuzz/BundleCorpus
  [SceneFileFuzz]=Classes/Fuzz/SceneCorpus
  [ImageDecoderFuzz]=Runtime/Textures/Fuzz/Corpus
  [TextureDecompressionFuzz]=Runtime/Textures/Fuzz/DecompressionCorpus
  [StoredTextureFuzz]=Runtime/Textures/Fuzz/StoredCorpus
  [MeshReadFuzz]=Runtime/Meshes/Fuzz/Corpus
  [ParticleReadFuzz]=Runtime/Particles/Fuzz/Corpus
  [MixerConstantFuzz]=Runtime/Audio/Fuzz/Corpus
  [ShaderLanguageFuzz]=Runtime/Shaders/Language/Fuzz/Seeds
  [ProgramBinaryCacheFuzz]=Runtime/GraphicsDevice/Fuzz/ProgramBinaryCorpus
  [FoundationFilesFuzz]=Platform/Foundation/Fuzz/Corpus
  [SoundDecoderFuzz]=Platform/SoundKit/Fuzz/Corpus
  [DynamicFontFuzz]=Runtime/Text/Fuzz/Corpus
  [RichTextFuzz]=
  [WebAnswerFuzz]=Classes/Fuzz/WebAnswerCorpus
  [GIDataFilesFuzz]=Runtime/Lighting/RealtimeGI/Fuzz/Corpus
  [OcclusionDataFuzz]=Platform/OcclusionKit/Fuzz/Corpus
  [CameraFrameFuzz]=Platform/CameraKit/Fuzz/Corpus
  [NetKitInputFuzz]=Platform/NetKit/Fuzz/Corpus
  [ResourceFileFuzz]=Platform/SoundKit/Fuzz/ResourceCorpus
  [DownloadCacheInfoFuzz]=Runtime/Serialization/Fuzz/DownloadCacheCorpus
  [DataBlockFuzz]=Runtime/Networking/Fuzz/Corpus
  [LegacyNetworkDispatchFuzz]=Runtime/Networking/Legacy/Fuzz/Corpus
  [LegacyNetworkPeerFuzz]=Runtime/Networking/Legacy/Fuzz/PeerCorpus
  [MasterServerReplyFuzz]=Runtime/Networking/Legacy/Fuzz/MasterServerCorpus
  [BundleSourceFuzz]=Tools/BundleBuilder/Fuzz/Corpus
  [NavTileFuzz]=Runtime/Navigation/Fuzz/Corpus
  [WebStreamFuzz]=Runtime/Networking/Fuzz/WebStreamCorpus
  [AnimationBlobFuzz]=Runtime/Animation/Torvane/Fuzz/Corpus
  [MuscleClipSampleFuzz]=Runtime/Animation/Torvane/Fuzz/ClipCorpus
  [AnimationClipReadFuzz]=Runtime/Animation/Fuzz/Corpus
  [NavMeshDataFuzz]=Runtime/Navigation/Fuzz/DataCorpus
  [TerrainDataFuzz]=Classes/Fuzz/TerrainCorpus
  [MeshColliderClothFuzz]=Classes/Fuzz/PhysicsMeshCorpus
  [Physics2DObjectFuzz]=Classes/Fuzz/Physics2DCorpus
  [UIObjectFuzz]=Classes/Fuzz/UICorpus
  [ProceduralMaterialFuzz]=Classes/Fuzz/ProceduralCorpus
  [ScriptActionFuzz]=Classes/Fuzz/ScriptActionCorpus
)
# Targets that run the whole engine (managed runtime, GLES on Mesa, a loaded bundle) for frames on
# every input may hold 2 GB; the others 512 MB.
declare -A memory_mb=(
  [TerrainDataFuzz]=2048
  [MeshColliderClothFuzz]=2048
  [Physics2DObjectFuzz]=2048
  [UIObjectFuzz]=2048
  [ProceduralMaterialFuzz]=2048
  [ScriptActionFuzz]=2048
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(printf '%s\n' "${!corpus[@]}" | sort)
fi

run_one() {
  local target="$1" dir="$out/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -n "${corpus[$target]}" ]; then
    cp -r "$root/${corpus[$target]}/." "$dir/corpus/"
  fi
  if [ "$target" = DynamicFontFuzz ]; then
    # The installed fonts, each behind the byte that picks the rendering mode and size.
    for font in /usr/share/fonts/truetype/*/*.ttf; do
      printf '!' | cat - "$font" >"$dir/corpus/${font##*/}"
    done
  fi
  local status=0
  (cd "$dir" && nice -n 10 /usr/bin/time -f '%M' -o "$dir/peak-kb" \
    "$build_dir/bin/$target" -max_total_time="$seconds" -rss_limit_mb="${memory_mb[$target]:-512}" -timeout=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1) || status=$?
  local peak
  peak=$(($(tail -n1 "$dir/peak-kb") / 1024))
  if [ "$status" -eq 0 ]; then
    echo "$target: no finding, peak ${peak} MB, log $dir/log"
  else
    echo "$target: FINDING (exit $status), peak ${peak} MB, log $dir/log, inputs in $dir/artifacts"
    return 1
  fi
}

status=0
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -eq 2 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[1]}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
