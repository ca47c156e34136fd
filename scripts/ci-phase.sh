# Phase clock of the test scripts, sourced by them: `ci_phase <name>` ends
# the phase that runs (its wall and CPU time on one line) and starts the
# next; `ci_phase` alone ends the last.  The lines read
#   ci-phase: <name> wall <s> s cpu <s> s (run at <min> min)
# and scripts/ci-timing.sh collects them.
#
# Under .ci/run (OVRA_CI_START, the run's start in seconds since the epoch,
# and OVRA_CI_BUDGET_MIN are set) every phase start also checks that the run
# can still end within the budget: each phase has an allotment (minutes on a
# 2-core machine, CI_PHASES below; together the run's target), and when
# the phases done took longer than allotted, the rest is assumed to be slow
# by the same ratio.  A run projected past the budget stops there with a
# line saying so, instead of being cut off later without a word.

# The phases of .ci/run in their order, each with its share of the run's
# 60-minute target on a 2-core machine from a cold compiler cache, in the
# proportions a measured cold 2-core run took them (scripts/ci-timing.sh,
# docs/ci.md).  Only the proportions matter for the projection.
CI_PHASES=("setup:1" "asan build:11" "asan tests:12" "tsan build:5" "tsan tests:8"
  "fuzz build:0" "fuzz run:4" "armhf build:16" "armhf tests:3")

_ci_phase_name=""
_ci_phase_start=0
_ci_phase_cpu=0

# CPU seconds (user + system) of this shell's finished children: the
# cutime and cstime fields of its /proc stat line (after the name).
_ci_children_cpu() {
  local stat
  stat=$(</proc/$$/stat)
  stat=${stat##*) }
  local -a f
  read -r -a f <<<"$stat"
  echo $(((f[13] + f[14]) / $(getconf CLK_TCK)))
}

# The run so far against the budget, before phase next; fails the run when
# it cannot end in time.
_ci_check_budget() {
  local next=$1
  [ -n "${OVRA_CI_START:-}" ] || return 0
  local budget=$((${OVRA_CI_BUDGET_MIN:-90} * 60))
  local spent=$(($(date +%s) - OVRA_CI_START))
  local done_allot=0 rest_allot=0 entry reached=""
  for entry in "${CI_PHASES[@]}"; do
    [ "${entry%:*}" = "$next" ] && reached=1
    if [ -n "$reached" ]; then
      rest_allot=$((rest_allot + ${entry##*:} * 60))
    else
      done_allot=$((done_allot + ${entry##*:} * 60))
    fi
  done
  # The phases done took longer than allotted: the rest will too.  Judged
  # from the first build on; the set-up's package downloads say little.
  local rest=$rest_allot
  if [ "$done_allot" -ge 600 ] && [ "$spent" -gt "$done_allot" ]; then
    rest=$((rest_allot * spent / done_allot))
  fi
  if [ $((spent + rest)) -gt "$budget" ]; then
    echo "ci: this machine cannot finish in time: $((spent / 60)) min spent before \"$next\"" \
      "(allotted $((done_allot / 60)) min); at this pace the rest needs about $((rest / 60)) min," \
      "past the $((budget / 60)) min budget.  CI needs 2 free cores or more (this one has $(nproc), shared with whatever else runs)." >&2
    exit 1
  fi
}

ci_phase() {
  local now cpu
  now=$(date +%s)
  cpu=$(_ci_children_cpu)
  if [ -n "$_ci_phase_name" ]; then
    local run=""
    [ -n "${OVRA_CI_START:-}" ] && run=" (run at $(((now - OVRA_CI_START) / 60)) min)"
    echo "ci-phase: $_ci_phase_name wall $((now - _ci_phase_start)) s cpu $((cpu - _ci_phase_cpu)) s$run"
  fi
  _ci_phase_name=${1:-}
  _ci_phase_start=$now
  _ci_phase_cpu=$cpu
  if [ -n "$_ci_phase_name" ]; then
    _ci_check_budget "$_ci_phase_name"
    echo "ci-phase: $_ci_phase_name ..."
  fi
}
