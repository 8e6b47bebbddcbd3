# Sourced by the agent scripts: stops the processes whose PIDs files record
# (by those PIDs only, politely first) and removes the state folder.
#
#   stop_recorded PID_FILE STATE_DIR
#   stop_all_recorded STATE_DIR PID_FILE...   (all asked at once, then waited for)
stop_recorded() { stop_all_recorded "$2" "$1"; }

stop_all_recorded() {
  local state_dir=$1
  shift
  local pids=() pid_file pid
  for pid_file in "$@"; do
    [ -f "$pid_file" ] || continue
    read -r pid <"$pid_file"
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
  done
  local running
  for _ in $(seq 50); do
    running=()
    for pid in "${pids[@]}"; do
      if kill -0 "$pid" 2>/dev/null; then running+=("$pid"); fi
    done
    pids=("${running[@]}")
    [ "${#pids[@]}" -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$state_dir"
}
