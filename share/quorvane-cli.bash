# Bash completion of quorvane-cli: commands, their options, time frame names and files.
# Files with those extensions and folders through bash-completion's _filedir; every file
# where bash-completion is not installed.
_quorvane_cli_files() {
  if declare -F _filedir >/dev/null; then
    _filedir "$1"
  else
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

_quorvane_cli() {
  local cur prev command word
  COMPREPLY=()
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case "$word" in signals|import|backtest|scan|watch|help) command="$word"; break ;; esac
  done

  case "$prev" in
    --file)
      _quorvane_cli_files '@(csv|CSV|xml|XML|txt|TXT|sav|SAV)'; return ;;
    --save)
      _quorvane_cli_files '@(sav|SAV)'; return ;;
    --timeframe)
      local IFS=$'\n'
      COMPREPLY=($(compgen -W $'5 Min\n15 Min\n30 Min\n1 Hour\n4 Hours\n1 Day\n1 Week\n0\n1\n2\n3\n4\n5\n6' -- "${cur//\\ / }"))
      COMPREPLY=("${COMPREPLY[@]// /\\ }")
      return ;;
    --decimals)
      COMPREPLY=($(compgen -W '1 2 3 4 5' -- "$cur")); return ;;
    --short|--long|--stop-loss|--take-profit|--seed|--runs|--jobs|--spread|--horizon|--from|--to|--record)
      return ;;
    --output|--csv-file)
      _quorvane_cli_files '@(csv|CSV)'; return ;;
  esac

  case "$command" in
    signals)
      COMPREPLY=($(compgen -W '--short --long --file --timeframe --decimals --stop-loss --take-profit
                                --smooth --seed --save --runs --json --csv --output --csv-file --help' -- "$cur")) ;;
    import)
      if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W '--decimals --json --csv --output --csv-file --help' -- "$cur"))
      else
        _quorvane_cli_files '@(csv|CSV|xml|XML|txt|TXT|sav|SAV)'
      fi ;;
    backtest)
      if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W '--timeframe --decimals --stop-loss --take-profit --spread --horizon --runs
                                  --seed --jobs --from --to --json --csv --output --csv-file --help' -- "$cur"))
      else
        _quorvane_cli_files '@(csv|CSV|xml|XML|txt|TXT|sav|SAV)'
      fi ;;
    scan|watch)
      if [[ "$cur" == -* ]]; then
        local options='--runs --seed --jobs --timeframe --json --help'
        [ "$command" = scan ] && options+=' --record'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
      else
        _quorvane_cli_files '@(csv|CSV|xml|XML|txt|TXT)'
      fi ;;
    help)
      [ "$prev" = help ] && COMPREPLY=($(compgen -W 'signals import backtest scan watch' -- "$cur")) ;;
    *)
      COMPREPLY=($(compgen -W 'signals import backtest scan watch help --help --version' -- "$cur")) ;;
  esac
}
complete -F _quorvane_cli quorvane-cli
