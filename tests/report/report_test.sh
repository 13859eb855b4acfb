#!/usr/bin/env bash
# kelvaro-cli's reports as a user makes them: fit --report and table --plot
# in each format, checked with the tools a reader would use.
# Usage: report_test.sh <kelvaro-cli> <points file> <case>
set -uo pipefail
cli=$1 points=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C SOURCE_DATE_EPOCH=1797249600 # 2026-12-14 12:00 UTC
failures=0

fail() {
    echo "FAIL $case: $*"
    failures=$((failures + 1))
}

need() {
    command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed"; exit 77; }
}

# Runs kelvaro-cli with the points on standard input; sets out, err, status.
run() {
    out=$("$cli" "$@" <"$points" 2>"$work/err")
    status=$?
    err=$(<"$work/err")
}

# Every line of the text output that the report must hold, exactly.
expect_lines() {
    local text=$1 line
    shift
    for line in "$@"; do
        [[ -z $line ]] && continue
        grep -qxF -- "$line" <<<"$text" || fail "the report lacks the line: $line"
    done
}

# The lines a fit's report holds word for word: the coefficients and the
# verdict (the table's cells stand in columns of their own).
fit_lines() {
    sed -n -e '/^[A-Z]0\{0,1\} = /p' -e '/^largest deviation/p' -e '/^tolerance class/p' <<<"$1"
}

plain=$("$cli" fit <"$points")

case $case in
pdf)
    need pdftotext
    run fit --report "$work/r.pdf" --title "Pt100 serial 4711"
    [[ $status == 0 ]] || fail "exit status $status: $err"
    [[ $out == "$plain" ]] || fail "the text output changed with --report"
    [[ $(head -c 5 "$work/r.pdf") == %PDF- ]] || fail "not a PDF"
    text=$(pdftotext -layout "$work/r.pdf" - | sed 's/^ *//; s/ *$//')
    mapfile -t lines < <(fit_lines "$plain")
    ((${#lines[@]} == 6)) || fail "the text output has ${#lines[@]} coefficient and verdict lines"
    expect_lines "$text" "${lines[@]}"
    for word in "Pt100 serial 4711" "2026-12-14" "Deviation from IEC 60751" \
        "Residuals of the fit" "class AA" "8 points"; do
        grep -qF -- "$word" <<<"$text" || fail "the report lacks \"$word\""
    done
    # Each point's row: its temperature, resistance and residuals as printed.
    while read -r t r dr dt _; do
        grep -qE -- "(^| )$t +$r +$dr +$dt( |$)" <<<"$text" || fail "no row $t $r $dr $dt"
    done < <(sed -n '/^ *T_C/,/^$/p' <<<"$plain" | sed '1d;$d')
    # The identification of --about, in its order, keys given a capital.
    printf '# the lab\nlaboratory: Example Lab\n\ncertificate:  KAL-1 \n' >"$work/about.txt"
    run fit --report "$work/a.pdf" --about "$work/about.txt"
    [[ $status == 0 ]] || fail "exit status $status with --about: $err"
    about=$(pdftotext -layout "$work/a.pdf" - | grep -E "Laboratory|Certificate" | tr -s ' ')
    [[ $about == *"Laboratory: Example Lab"*"Certificate: KAL-1"* ]] || fail "about: $about"
    printf 'laboratory Example Lab\n' >"$work/bad.txt"
    run fit --report "$work/b.pdf" --about "$work/bad.txt"
    [[ $status == 1 && $err == *'--about: line 1: "laboratory Example Lab": give "key: value"'* ]] ||
        fail "a line without a key: status $status: $err"
    [[ ! -e $work/b.pdf ]] || fail "a report despite a bad --about"
    size=$(pdfinfo "$work/r.pdf" | sed -n 's/^Page size: *//p')
    [[ $size == *"(A4)"* ]] || fail "page size $size, not A4"
    ;;
svg)
    need xmllint
    run fit --report "$work/r.svg"
    [[ $status == 0 ]] || fail "exit status $status: $err"
    # A file a page: the plots are on one of them.
    svg=""
    for page in "$work"/r.svg "$work"/r-*.svg; do
        [[ -e $page ]] || continue
        xmllint --noout "$page" || fail "$page: not well-formed XML"
        [[ $(xmllint --xpath 'name(/*)' "$page") == svg ]] || fail "$page: the root is no <svg>"
        svg+=$(<"$page")
    done
    for word in "Deviation from IEC 60751" "Residuals of the fit"; do
        grep -qF -- "$word" <<<"$svg" || fail "the SVG lacks the plot \"$word\""
    done
    ;;
png)
    run fit --report "$work/r.PNG"
    [[ $status == 0 ]] || fail "exit status $status: $err"
    # The signature, then IHDR's width and height (big-endian).
    read -r w h < <(od -An -tu1 -j16 -N8 "$work/r.PNG" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [[ $(od -An -c -j1 -N3 "$work/r.PNG" | tr -d ' ') == PNG ]] || fail "not a PNG"
    [[ "$w x $h" == "1240 x 1754" ]] || fail "size $w x $h, not 1240 x 1754"
    ;;
plot)
    need pdftotext
    args=(table --r0 100.0123 --coef 3.9098e-3,-5.79e-7,-4.1e-12 --from -80 --to 400 --step 40)
    table=$("$cli" "${args[@]}")
    fitted=$("$cli" "${args[@]}" --digits 7 | awk 'NR > 1 { print $1, $2 }' | "$cli" fit)
    out=$("$cli" "${args[@]}" --plot "$work/p.pdf" --title "Certificate 2026-118" 2>"$work/err")
    status=$?
    [[ $status == 0 ]] || fail "exit status $status: $(<"$work/err")"
    [[ $out == "$table" ]] || fail "the table changed with --plot"
    text=$(pdftotext -layout "$work/p.pdf" - | sed 's/^ *//; s/ *$//')
    # The certificate's curve gives the fit's verdict over the same range.
    expect_lines "$text" "R0 = 100.0123000" "$(grep '^largest deviation' <<<"$fitted")" \
        "$(grep '^tolerance class' <<<"$fitted")" "Certificate 2026-118"
    grep -qF "Residuals" <<<"$text" && fail "a curve without points has residuals"
    ;;
reproducible)
    # Local time is not the report's: its date is the epoch's, in UTC.
    export TZ=Europe/Berlin
    need pdfinfo
    "$cli" fit --report "$work/d.pdf" <"$points" >/dev/null
    created=$(pdfinfo -isodates "$work/d.pdf" | sed -n 's/^CreationDate: *//p')
    [[ $created == 2026-12-14T12:00:00* && $created != *+01* ]] ||
        fail "the PDF is dated $created, not 2026-12-14T12:00:00 UTC"
    for format in pdf svg png; do
        "$cli" fit --report "$work/a.$format" <"$points" >/dev/null &&
            "$cli" fit --report "$work/b.$format" <"$points" >/dev/null ||
            fail "no $format report"
        cmp -s "$work/a.$format" "$work/b.$format" ||
            fail "two $format reports of one SOURCE_DATE_EPOCH differ"
    done
    # The same bytes in every time zone.
    TZ=UTC "$cli" fit --report "$work/utc.pdf" <"$points" >/dev/null
    cmp -s "$work/a.pdf" "$work/utc.pdf" || fail "the PDF differs between Berlin and UTC"
    ;;
files)
    # Pages name themselves: a longer report's later pages go when a shorter
    # one takes its name, no page replaces another report's file, and a
    # read-only report is not replaced.
    awk 'BEGIN { for (i = 0; i < 500; ++i)
        printf "%.3f %.5f\n", -80 + 480 * i / 499, 68.3238 + 0.3796 * (480 * i / 499) }' \
        >"$work/many.txt"
    for format in png svg; do
        "$cli" fit --report "$work/r.$format" <"$work/many.txt" >/dev/null || fail "no $format report"
        long=$(ls "$work"/r*."$format" | wc -l)
        ((long >= 3)) || fail "$format: 500 points on $long pages"
        run fit --report "$work/r.$format"
        [[ $status == 0 ]] || fail "$format: exit status $status: $err"
        short=$(ls "$work"/r*."$format" | wc -l)
        [[ -f $work/r-$short.$format && ! -e $work/r-$((short + 1)).$format ]] ||
            fail "$format: $short pages written, $(ls "$work"/r*."$format" | wc -l) files left"
        # A report named like another's later page, and one whose later page
        # would replace another report's file: both refused, nothing changed.
        run fit --report "$work/r-2.$format"
        [[ $status == 1 && $err == *"is page 2 of another report"* ]] ||
            fail "$format: r-2 replaced another report's page: $status $err"
        cp "$work/r.$format" "$work/s-2.$format"
        "$cli" fit --report "$work/s.$format" <"$work/many.txt" >/dev/null 2>"$work/err"
        [[ $? == 1 && $(<"$work/err") == *"not page 2 of a report"* ]] ||
            fail "$format: s replaced a file not its page: $(<"$work/err")"
        cmp -s "$work/r.$format" "$work/s-2.$format" || fail "$format: s-2 was changed"
        [[ -e $work/s.$format ]] && fail "$format: s.$format written though refused"
    done
    run fit --report "$work/ro.pdf"
    chmod 444 "$work/ro.pdf"
    as_user=()
    # As root, the check runs as nobody where nobody may run the program.
    if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null && chmod 777 "$work" &&
        setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$cli"; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    if [[ $(id -u) != 0 || ${#as_user[@]} -gt 0 ]]; then
        before=$(cksum <"$work/ro.pdf")
        "${as_user[@]}" "$cli" fit --report "$work/ro.pdf" <"$points" >/dev/null 2>"$work/err"
        [[ $? == 1 && $(<"$work/err") == *"read-only"* ]] || fail "read-only: $(<"$work/err")"
        [[ $(cksum <"$work/ro.pdf") == "$before" && $(stat -c %a "$work/ro.pdf") == 444 ]] ||
            fail "a read-only report was replaced"
    fi
    # The identification file is UTF-8: a byte-order mark is no part of the
    # first key, Latin-1 is refused with its line.
    printf '\xef\xbb\xbfserial: 4711\n' >"$work/bom.txt"
    printf 'serial: 4711\noperator: A\xc4R\n' >"$work/latin1.txt"
    need pdftotext
    run fit --report "$work/bom.pdf" --about "$work/bom.txt"
    pdftotext "$work/bom.pdf" - | grep -qx "Serial: 4711" || fail "the BOM is in the first key"
    run fit --report "$work/latin1.pdf" --about "$work/latin1.txt"
    [[ $status == 1 && $err == *"line 2"*"not UTF-8"* && ! -e $work/latin1.pdf ]] ||
        fail "Latin-1 --about: $status $err"
    ;;
pages)
    # Every point in the table, on as many pages as it needs; an SVG and a
    # PNG report write a file a page; every page says which of how many.
    need pdftotext
    awk 'BEGIN { for (i = 0; i < 500; ++i)
        printf "%.3f %.5f\n", -80 + 480 * i / 499, 68.3238 + 0.3796 * (480 * i / 499) }' \
        >"$work/many.txt"
    points=$work/many.txt
    run fit --report "$work/r.pdf" --title "A & B <c>"
    [[ $status == 0 ]] || fail "exit status $status: $err"
    pages=$(pdfinfo "$work/r.pdf" | sed -n 's/^Pages: *//p')
    ((pages >= 3)) || fail "500 points on $pages pages"
    for ((p = 1; p <= pages; ++p)); do
        pdftotext -f $p -l $p "$work/r.pdf" - | grep -qF "page $p of $pages" ||
            fail "page $p does not say \"page $p of $pages\""
    done
    text=$(pdftotext -layout "$work/r.pdf" -)
    grep -qF "A & B <c>" <<<"$text" || fail "the title is lost"
    grep -qF $'\u2026' <<<"$text" && fail "a shortened text: $(grep -F $'\u2026' <<<"$text")"
    for n in 1 250 500; do
        grep -qE "(^| )$n +[-0-9.]+ +[0-9.]+ " <<<"$text" || fail "no row $n"
    done
    for format in svg png; do
        run fit --report "$work/r.$format" --title "A & B <c>"
        [[ $status == 0 ]] || fail "$format: exit status $status: $err"
        files=("$work"/r*."$format")
        ((${#files[@]} == pages)) || fail "$format: ${#files[@]} files for $pages pages"
        [[ -f $work/r-$pages.$format ]] || fail "$format: no r-$pages.$format"
    done
    if command -v xmllint >/dev/null; then
        for file in "$work"/r*.svg; do
            xmllint --noout "$file" || fail "$file is not well-formed XML"
        done
    fi
    # 150 dpi: pHYs of 5906 pixels a metre both ways, the unit the metre.
    for file in "$work"/r*.png; do
        od -An -tx1 -v "$file" | tr -d ' \n' | grep -q '70485973000017120000171201' ||
            fail "$file is not marked 150 dpi"
    done
    ;;
long)
    # Texts of any length flow onto further pages: every identification line,
    # the verdict and the signature line (once, after the texts) are in the
    # document, a long title wraps on the first page, and every page still
    # says which of how many it is.
    need pdftotext
    {
        echo "certificate: C-42"
        echo "date of issue: 2026-12-01"
        for ((i = 1; i <= 120; ++i)); do
            echo "Key $i: value $i of a long identification, with words enough to wrap once or twice"
        done
    } >"$work/about.txt"
    title="Pt100 industrial sensor with a long descriptive title that goes on beyond a hundred characters, serial 4711"
    run fit --report "$work/long.pdf" --about "$work/about.txt" --title "$title"
    [[ $status == 0 ]] || fail "exit status $status: $err"
    text=$(pdftotext "$work/long.pdf" -)
    for ((i = 1; i <= 120; ++i)); do
        grep -qF "value $i of a long" <<<"$text" || fail "identification line $i is lost"
    done
    grep -qF "$(tail -n 1 <<<"$out")" <<<"$text" || fail "the verdict is lost"
    (($(grep -c "Approved by" <<<"$text") == 1)) || fail "not one signature line"
    pages=$(pdfinfo "$work/long.pdf" | sed -n 's/^Pages: *//p')
    ((pages >= 4)) || fail "120 identification lines on $pages pages"
    first=$(pdftotext -f 1 -l 1 "$work/long.pdf" - | tr '\n' ' ')
    grep -qF "goes on beyond a hundred characters, serial 4711" <<<"$first" ||
        fail "the title is not whole on page 1"
    for ((p = 1; p <= pages; ++p)); do
        footer=$(pdftotext -f $p -l $p -layout "$work/long.pdf" - | grep -E "page $p of $pages\s*$")
        [[ -n $footer ]] || fail "page $p does not end its footer with \"page $p of $pages\""
        # The certificate's number and its date of issue on every page.
        [[ $footer == *"certificate C-42"*"2026-12-01"* ]] || fail "page $p's footer: $footer"
    done
    ;;
diagnostic)
    # The report program's own failure: its reason, in one write.
    program=$(dirname "$cli")/../libexec/kelvaro/kelvaro-report
    [[ -x $program ]] || { echo "SKIP: no $program"; exit 77; }
    need strace
    printf 'kelvaro-report 1\n' >"$work/data"
    # LeakSanitizer cannot run under ptrace: a sanitized build leaves it off here.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -e trace=write -e signal=none -o "$work/trace" "$program" pdf \
        <"$work/data" >/dev/full 2>"$work/err"
    status=$?
    [[ $status == 1 ]] || fail "exit status $status writing to a full disk"
    [[ $(<"$work/err") == "kelvaro-report: cannot write the report: No space left on device" ]] ||
        fail "unclear error: $(<"$work/err")"
    writes=$(grep -c 'write(2,' "$work/trace")
    ((writes == 1)) || fail "the diagnostic took $writes writes"
    ;;
bad_file)
    files=("$work/r.txt" "$work/r" "$work/missing/r.pdf" "$work/plain/r.pdf" "$work/dir.pdf")
    touch "$work/plain"
    mkdir "$work/dir.pdf"
    if [[ $(id -u) != 0 ]]; then # root writes anywhere
        mkdir "$work/locked"
        chmod 500 "$work/locked"
        files+=("$work/locked/r.pdf")
    fi
    for file in "${files[@]}"; do
        run fit --report "$file"
        [[ $status == 1 ]] || fail "$file: exit status $status, not 1"
        [[ $out == "$plain" ]] || fail "$file: the text output is not complete"
        [[ $err == "kelvaro-cli: $file: "* ]] || fail "$file: unclear error: $err"
        [[ -f $file ]] && fail "$file: a report was left behind"
    done
    run fit --report "$work/plain/r.pdf"
    grep -qF "Not a directory" <<<"$err" || fail "no reason given: $err"
    run fit --report "$work/r.txt"
    grep -qF ".pdf, .svg or .png" <<<"$err" || fail "the formats are not named: $err"
    ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac

((failures == 0)) && echo "$case: passed"
((failures == 0))
