#!/usr/bin/env bash
# Runs quorvane-cli as a script would and checks its output and exit status.
set -u
CLI="$1"
EXAMPLES="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The options of these runs stay in the scratch folder, never in the user's own.
export QUORVANE_OPTIONS="$WORK/SYS"
failures=0
passes=0
check() {  # check NAME EXPECTED-STATUS PATTERN -- command...
  local name="$1" status="$2" pattern="$3"; shift 4
  local out rc
  out="$("$@" 2>&1)"; rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    echo "FAIL: $name (exit $rc, wanted $status)"; echo "$out" | head -20; failures=$((failures + 1))
  else
    echo "ok: $name"; passes=$((passes + 1))
  fi
}
SHORT=1.0842,1.0847,1.0839,1.0851,1.0858,1.0855,1.0862,1.0869,1.0866,1.0874
RISING=1.3300,1.3310,1.3320,1.3330,1.3340,1.3350,1.3360,1.3370,1.3380,1.3390

check "text output" 0 '^Short term: (Buy|Sell|No trade)$' -- "$CLI" signals --short "$SHORT" --long "$SHORT" --seed 1
check "levels of a rising series" 0 'Stop loss: +1\.3360' -- "$CLI" signals --short "$RISING" --stop-loss 30 --take-profit 30 --decimals 4 --seed 3
check "json" 0 '^\{"short":\{"signal":"Buy","buy":[0-9.]+,"sell":[0-9.]+,"probability":"Buy [0-9.]+% Sell [0-9.]+%","predicted":"1\.3[0-9]{3}","stopLoss":"1\.3360","takeProfit":"1\.3420","noData":false\},"long":\{"signal":null,' -- "$CLI" signals --short "$RISING" --stop-loss 30 --take-profit 30 --decimals 4 --json --seed 3
check "seeded runs repeat" 0 '' -- bash -c "[ \"\$('$CLI' signals --short $SHORT --seed 9)\" = \"\$('$CLI' signals --short $SHORT --seed 9)\" ]"
check "missing series" 0 '^Long term: no data$' -- "$CLI" signals --short "$SHORT"
check "bad price" 1 "^quorvane-cli: 'x' is not a valid floating point value \(short-term price 2\)$" -- "$CLI" signals --short 1,x,3,4,5,6,7,8,9,10
check "bad stop loss" 2 'stop-loss takes a whole number' -- "$CLI" signals --short "$SHORT" --stop-loss 1.5
check "five decimals: levels in units of the fifth" 0 'Stop loss: +1\.12355$' -- "$CLI" signals --short 1.12300,1.12310,1.12320,1.12330,1.12340,1.12350,1.12360,1.12370,1.12380,1.12385 --stop-loss 30 --take-profit 30 --decimals 5 --seed 3
check "an import error names its file and line" 1 "^quorvane-cli: $WORK/short-line\.csv: List index out of bounds \(5\) on line 2 of short-line\.csv\.$" -- bash -c "printf 'd,t,1,1,1,1.1,0\nd,t,1,1\n' > '$WORK/short-line.csv' && '$CLI' import '$WORK/short-line.csv'"
check "too many prices" 2 'takes ten prices separated by commas, oldest first \(11 given\)' -- "$CLI" signals --short 1,2,3,4,5,6,7,8,9,10,11
check "unknown command" 2 '^quorvane-cli: .*frobnicate' -- "$CLI" frobnicate
check "save needs a series" 2 '^quorvane-cli: signals takes prices to compute: --short, --long or --file$' -- "$CLI" signals --save "$WORK/none.SAV"
check "save and load again" 0 '^1\.3300,.*,1\.3390$' -- bash -c "'$CLI' signals --short $RISING --seed 2 --save '$WORK/out' >/dev/null && '$CLI' import '$WORK/out.SAV' | tail -n 1"
check "options win over a signal data file" 0 '"short":\{"signal":"Buy",.*"predicted":"1\.[0-9]{2}","stopLoss":"1\.24","takeProfit":"1\.54"' -- bash -c "'$CLI' signals --short $RISING --timeframe 4 --seed 2 --save '$WORK/tf4' >/dev/null && '$CLI' signals --file '$WORK/tf4.SAV' --decimals 2 --stop-loss 10 --take-profit 20 --seed 2 --json"
if [ -f "$EXAMPLES/EURUSD-M15.csv" ]; then
  check "import an export" 0 '^( ?[0-9.]+,){9} ?[0-9.]+$' -- "$CLI" import "$EXAMPLES/EURUSD-M15.csv"
  check "signals from an export" 0 '^Long term: (Buy|Sell|No trade)$' -- "$CLI" signals --file "$EXAMPLES/EURUSD-M15.csv" --seed 4
fi
mkdir -p "$WORK/folder"
check "save into a folder name" 1 "^quorvane-cli: Unable to write to $WORK/folder/\\.?$" -- "$CLI" signals --short "$RISING" --seed 2 --save "$WORK/folder/"
check "nothing written into the folder" 0 '' -- bash -c "[ ! -e '$WORK/folder/.SAV' ]"
printf '2024.01.02,00:00,1,1,1,1.0842,5\n%.0s' 1 2 3 4 5 6 7 8 9 10 11 12 >"$WORK/export.csv"
cp "$WORK/export.csv" "$WORK/export.before"
check "save over the loaded export" 1 "^quorvane-cli: Unable to write to $WORK/export\\.csv\\.?$" -- "$CLI" signals --file "$WORK/export.csv" --seed 2 --save "$WORK/export.csv"
check "the export stays as it was" 0 '' -- cmp "$WORK/export.csv" "$WORK/export.before"
# Seven programs at once, one per time frame, each storing its own options: every one lands.
for tf in 0 1 2 3 4 5 6; do QUORVANE_OPTIONS="$WORK/parallel.SYS" "$CLI" signals --short "$SHORT" --timeframe "$tf" --stop-loss "10$tf" --take-profit "20$tf" >/dev/null & done
wait
check "options written at once all stay" 0 '' -- bash -c "s=\$(tr -d '\\r' <'$WORK/parallel.SYS'); for tf in 0 1 2 3 4 5 6; do grep -qx \"StopLoss\$tf=10\$tf\" <<<\"\$s\" && grep -qx \"TakeProfit\$tf=20\$tf\" <<<\"\$s\" || exit 1; done"
# A price text with terminal commands and a Latin-1 letter, before the last ten prices.
{ printf '2024.01.02,00:00,1,1,1,1.08\xe9\x1b]0;owned\x07\x1b[2J,5\n'; printf '2024.01.02,00:00,1,1,1,1.0842,5\n%.0s' 1 2 3 4 5 6 7 8 9 10; } >"$WORK/odd.csv"
check "json output is valid UTF-8" 0 '^ok$' -- bash -c "'$CLI' import '$WORK/odd.csv' --json | python3 -c 'import sys, json; json.loads(sys.stdin.buffer.read().decode(\"utf-8\")); print(\"ok\")'"
if command -v script >/dev/null; then
  check "no control character reaches a terminal" 0 '\\x1b\]0;owned\\x07\\x1b\[2J' -- bash -c "script -qec \"'$CLI' import '$WORK/odd.csv'\" /dev/null | tee '$WORK/tty.out' && ! tr -d '\r\n' <'$WORK/tty.out' | grep -q \$'[\x01-\x08\x0b-\x1f\x7f]'"
fi
if [ -f "$EXAMPLES/EURUSD-M15.csv" ]; then
  M15="$EXAMPLES/EURUSD-M15.csv"
  check "backtest summary" 0 '^Bars 50 to 55 of 60, 1 training per signal, seed 4$' -- "$CLI" backtest "$M15" --from 50 --to 55 --seed 4 --decimals 4
  check "backtest says which prices the levels were checked on" 0 'levels checked on the high and low of each bar' -- "$CLI" backtest "$M15" --from 50 --to 51 --seed 4
  check "backtest json" 0 '^\{"file":.*"bars":3,"from":50,"to":52,.*"short":\{"buy":[0-9]+,"sell":[0-9]+,"noTrade":[0-9]+,"trades":[0-9]+,"won":[0-9]+,"lost":[0-9]+,"horizon":[0-9]+,.*"hitRateLow":.*"profitFactor":.*"maxDrawdown":[0-9.]+,.*"baselines":\{"lastMove":\{.*\},"alwaysBuy":\{.*\}\}\},"long":\{' -- "$CLI" backtest "$M15" --from 50 --to 52 --seed 4 --json
  check "backtest json says the verdict" 0 '"short":\{.*"flat":[0-9]+,.*"pValueVsChance":[0-9.e-]+,"pValueVsLastMove":[0-9.e-]+,"pValueVsAlwaysBuy":[0-9.e-]+,"verdict":"[A-Z][^"]+\.","predictionError":[0-9.]+,"noChangeError":[0-9.]+,"baselines":\{"lastMove":\{.*"sameBars":\{"bars":[0-9]+,' -- "$CLI" backtest "$M15" --from 10 --to 40 --seed 4 --json
  check "backtest seeded runs repeat" 0 '' -- bash -c "[ \"\$('$CLI' backtest '$M15' --from 55 --to 57 --seed 9 --json)\" = \"\$('$CLI' backtest '$M15' --from 55 --to 57 --seed 9 --json --jobs 1)\" ]"
  check "backtest csv: a row per bar" 0 '^4 bar,close,short_signal,.*,long_pips$' -- bash -c "'$CLI' backtest '$M15' --from 56 --to 58 --seed 2 --output '$WORK/bars.csv' >/dev/null && echo \"\$(wc -l < '$WORK/bars.csv') \$(head -n 1 '$WORK/bars.csv')\" | tr -d '\\r'"
  GOLD="$EXAMPLES/GOLD-M15.csv"
  check "one file, one instrument: signals, scan and backtest agree on gold" 0 '^same 2 30 15 Min$' -- bash -c "s=\$('$CLI' signals --file '$GOLD' --seed 3 --json 2>/dev/null) && c=\$('$CLI' scan '$GOLD' --seed 3 --json) && b=\$('$CLI' backtest '$GOLD' --seed 3 --from 59 --to 59 --json 2>/dev/null) && python3 -c 'import json,sys; s,c,b=(json.loads(a) for a in sys.argv[1:]); print(\"same\" if s[\"short\"]==c[\"short\"] and s[\"long\"]==c[\"long\"] else \"differ\", b[\"decimals\"], b[\"stopLoss\"], c[\"timeFrame\"])' \"\$s\" \"\$c\" \"\$b\""
  check "gold's levels within a bar's move are told" 0 "^Stop loss and take profit lie within one bar's typical move \\(" -- bash -c "'$CLI' signals --file '$GOLD' --seed 3 2>&1 >/dev/null"
  check "a daily file takes the daily levels" 0 '' -- bash -c "[ \"\$('$CLI' signals --file '$EXAMPLES/EURUSD-D1.txt' --seed 4 --json)\" = \"\$('$CLI' signals --file '$EXAMPLES/EURUSD-D1.txt' --seed 4 --timeframe 5 --stop-loss 80 --take-profit 120 --json)\" ]"
  # Several files in one run: each line what its own run prints, with the same seed.
  D1="$EXAMPLES/EURUSD-D1.txt"; H4="$EXAMPLES/EURUSD-H4.xml"
  check "backtest of several files: each line its own run" 0 '' -- bash -c "[ \"\$('$CLI' backtest '$M15' '$D1' '$H4' --from 20 --to 23 --seed 6 --json)\" = \"\$(for f in '$M15' '$D1' '$H4'; do '$CLI' backtest \"\$f\" --from 20 --to 23 --seed 6 --json; done)\" ]"
  check "backtest of several files: a table of verdicts" 0 '^EURUSD-D1\.txt +20-23 +(Right [0-9]+% of [0-9]+|No Buy or Sell to score) - ' -- "$CLI" backtest "$M15" "$D1" --from 20 --to 23 --seed 6
  check "backtest of several files: one missing" 1 '^missing\.csv +File not found' -- "$CLI" backtest "$WORK/missing.csv" "$D1" --from 20 --to 21 --seed 6
  check "backtest of several files: the missing one's json" 1 '^\{"file":"[^"]*missing\.csv","error":"File not found\.?"\}$' -- "$CLI" backtest "$WORK/missing.csv" "$D1" --from 20 --to 21 --seed 6 --json
  check "backtest of a stop loss of 0 pips" 2 'stop-loss takes a whole number of pips, 1 or more' -- "$CLI" backtest "$M15" --stop-loss 0
  check "scan with the record of each file" 0 '"record":\{"from":40,"to":59,"short":\{"text":"Right [0-9]+% of [0-9]+ - last move [0-9]+% - [a-z ,]+","hits":[0-9]+,.*"verdict":"[A-Z][^"]+\."\},"long":\{' -- "$CLI" scan "$M15" --seed 4 --record 20 --json
  check "scan's table with the records" 0 '^EURUSD-M15\.csv .* Short [0-9]+% of [0-9]+(: [a-z ,]+;|,) long [0-9]+% of [0-9]+: [a-z]' -- "$CLI" scan "$M15" --seed 4 --record 20
  check "signals with several trainings" 0 'Consensus: +(Buy|Sell|No trade)(:| in) .*5 trainings' -- "$CLI" signals --file "$M15" --runs 5 --seed 4
fi
check "backtest of a history too short" 1 'No bar to test: the history holds 3 prices, and a backtest needs at least 11\.' -- bash -c "printf 'd,t,1,1,1,1.1,0\nd,t,1,1,1,1.2,0\nd,t,1,1,1,1.3,0\n' > '$WORK/three.csv' && '$CLI' backtest '$WORK/three.csv'"
check "backtest of a missing file" 1 "^quorvane-cli: $WORK/missing\.csv: File not found\.$" -- "$CLI" backtest "$WORK/missing.csv"
check "backtest horizon" 2 'horizon takes a whole number of bars' -- "$CLI" backtest x.csv --horizon 0
check "backtest needs a file" 2 'backtest takes one or more files' -- "$CLI" backtest
check "runs beyond the limit" 2 'runs takes 1 to 100 trainings' -- "$CLI" signals --runs 0
# The CSV table whole, its lines joined by "|": a header, then one row per series.
check "csv" 0 '^series,signal,buy,sell,probability,predicted,stopLoss,takeProfit,noData,consensus\|short,Buy,[0-9.]+,[0-9.]+,Buy [0-9.]+% Sell [0-9.]+%,1\.3[0-9]{3},1\.3360,1\.3420,false,\|long,,,,,,,,true,\|$' -- bash -c "'$CLI' signals --short '$RISING' --stop-loss 30 --take-profit 30 --decimals 4 --csv --seed 3 | tr '\n' '|'"
check "csv of an import" 0 '^list,position,text\|(prices,[0-9]+,1\.[0-9]+\|){60}(fields,[0-9]+, ?1\.[0-9]+\|){10}$' -- bash -c "'$CLI' import '$EXAMPLES/EURUSD-M15.csv' --csv | tr '\n' '|'"
check "version" 0 '^quorvane-cli [0-9]+\.[0-9]+' -- "$CLI" --version
# The list of commands, their names only, then the heading of each command's own section.
check "help names every command" 0 '^signals import backtest scan watch help \| signals import backtest scan watch $' -- bash -c "h=\$('$CLI' --help) && echo \"\$(sed -n '/^Commands:/,/^\$/s/^  \([a-z]*\)  .*/\\1/p' <<<\"\$h\" | tr '\\n' ' ')| \$(sed -n 's/^quorvane-cli \([a-z]*\) .*/\\1/p' <<<\"\$h\" | tr '\\n' ' ')\""

# JSON stays UTF-8 with a signal data file holding an escape sequence and a Latin-1 byte.
printf '[Main]\r\nVal_1_01=1.1\033]0;owned\007\033[2J\351\r\n' >"$WORK/hostile.SAV"
check "json of a hostile file" 0 '^ok$' -- bash -c "'$CLI' import '$WORK/hostile.SAV' --json >'$WORK/out.json' && iconv -f UTF-8 -t UTF-8 '$WORK/out.json' >/dev/null && grep -q 'u001b]0;owned' '$WORK/out.json' && echo ok"

# Without QUORVANE_OPTIONS the options go to the user's settings folder, made on the first write.
check "options in the settings folder" 0 '^\[Main\]' -- bash -c "env -u QUORVANE_OPTIONS XDG_CONFIG_HOME='$WORK/config' '$CLI' signals --short $SHORT --seed 1 >/dev/null && cat '$WORK/config/quorvane/SYS'"


# Usage errors and messages, one row each: exit status | what the output holds | arguments.
mkdir -p "$WORK/a folder.csv"
: >"$WORK/notes.DAT"
while IFS='|' read -r status pattern arguments; do
  eval "set -- $arguments"
  check "quorvane-cli $arguments" "$status" "$pattern" -- "$CLI" "$@"
done <<ROWS
2|^quorvane-cli: unknown option --frobnicate$|--frobnicate
2|^quorvane-cli: unknown option -v \(--version prints the version\)$|-v
2|^quorvane-cli: unknown option -V |-V
2|^quorvane-cli: a command is required: signals, import, backtest, scan or watch$|
2|^Run "quorvane-cli help" for the commands and their options\.$|frobnicate
0|^Usage: quorvane-cli signals \[OPTION\]\.\.\.$|help signals
0|^  --horizon BARS  |help backtest
2|^quorvane-cli: unknown command frobnicate |help frobnicate
2|^quorvane-cli: signals takes prices to compute: --short, --long or --file$|signals
2|^Run "quorvane-cli help signals" for its options\.$|signals
2|^quorvane-cli: --short takes ten prices separated by commas, oldest first \(2 given\)$|signals --short 1.08,1.09
2|^quorvane-cli: --short takes ten prices separated by commas, not by ';'|signals --short '1.0842;1.0847;1.0839;1.0851;1.0858;1.0855;1.0862;1.0869;1.0866;1.0874'
2|^quorvane-cli: --long: price 2 of the ten is empty$|signals --short $SHORT --long 1,,3,4,5,6,7,8,9,10
0|^Long term: no data$|signals --short $SHORT --seed 1
2|^quorvane-cli: --json and --csv both print on standard output|backtest "$EXAMPLES/EURUSD-M15.csv" --csv --json
2|^quorvane-cli: --output takes a value, not the option --json \(\./--json names a file of that name\)$|backtest "$EXAMPLES/EURUSD-M15.csv" --csv-file --json
2|^quorvane-cli: import reads files, not standard input \(-\): name a CSV, XML or TXT export or a \.SAV file$|import -
1|^quorvane-cli: $WORK/a folder\.csv is a folder: name a file in it\.$|import "$WORK/a folder.csv"
1|^quorvane-cli: $WORK/notes\.DAT: unknown kind of file; quorvane-cli reads CSV \(Metatrader\), XML \(TradeStation\) and TXT \(DealBook360\) exports and \.SAV signal data files, by their extension\.$|import "$WORK/notes.DAT"
1|^quorvane-cli: $WORK/missing\.csv: File not found\.$|import "$WORK/missing.csv"
1|^quorvane-cli: $WORK/missing\.SAV: File not found\.$|signals --file "$WORK/missing.SAV"
1|^quorvane-cli: $WORK/missing\.csv: File not found\.$|scan "$EXAMPLES/EURUSD-M15.csv" "$WORK/missing.csv" --seed 1
1|"file":"$WORK/missing\.csv",.*"seed":1,"error":"File not found\."|scan "$EXAMPLES/EURUSD-M15.csv" "$WORK/missing.csv" --seed 1 --json
ROWS
check "help fits 80 columns, the usage line first" 0 '' -- bash -c "for c in '' signals import backtest scan watch; do '$CLI' help \$c >'$WORK/help' && head -n 1 '$WORK/help' | grep -q '^Usage: quorvane-cli ' && ! awk 'length > 80' '$WORK/help' | grep -q . || exit 1; done"
check "no file named after an option" 0 '' -- bash -c "cd '$WORK' && ! '$CLI' backtest '$EXAMPLES/EURUSD-M15.csv' --csv --json 2>/dev/null; [ ! -e '$WORK/--json' ] && [ ! -e '$WORK/-' ]"
if [ -f "$EXAMPLES/EURUSD-M15.csv" ]; then
  # --csv means one thing: the table on standard output, or in the file of --output (- for standard output).
  check "signals --csv --output FILE: the table in the file, the text on standard output" 0 '^Short term: ' -- bash -c "'$CLI' signals --file '$EXAMPLES/EURUSD-M15.csv' --seed 4 --csv --output '$WORK/s.csv' && head -n 1 '$WORK/s.csv' | grep -q '^series,signal,'"
  check "import --output -: the table on standard output" 0 '^list,position,text$' -- "$CLI" import "$EXAMPLES/EURUSD-M15.csv" --output -
  check "backtest --csv: the rows on standard output, no summary" 0 '^3 bar,close,' -- bash -c "'$CLI' backtest '$EXAMPLES/EURUSD-M15.csv' --from 57 --to 58 --seed 2 --csv >'$WORK/rows' && echo \"\$(wc -l <'$WORK/rows') \$(head -n 1 '$WORK/rows')\""
  check "backtest --json --csv-file FILE: the summary as JSON, the rows in the file" 0 '^3$' -- bash -c "'$CLI' backtest '$EXAMPLES/EURUSD-M15.csv' --from 57 --to 58 --seed 2 --json --csv-file '$WORK/rows.csv' | grep -q '^{\"file\":' && wc -l <'$WORK/rows.csv'"
  check "the table is never written over the file read" 1 'It is a file this command reads' -- "$CLI" import "$EXAMPLES/EURUSD-M15.csv" --output "$EXAMPLES/EURUSD-M15.csv"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
