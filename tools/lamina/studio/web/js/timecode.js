// Reading and writing the times a person types and reads.
//
// The time field takes three forms:
//   95.5        seconds
//   1:35.5      minutes and seconds (1:02:03.5 with hours)
//   b12.3       bar 12, beat 3, counted from 1 as the HUD counts them, at the show's tempo from
//               its beat_origin; "b12" is the bar's first beat. The "b" is what tells a bar from
//               seconds: "12.3" alone is always 12.3 seconds.
// Spaces around the text are ignored; a trailing "s" after seconds is allowed ("95.5s").

const secondsPattern = /^(\d+(?:\.\d*)?|\.\d+)s?$/;
const clockPattern = /^(?:(\d+):)?(\d+):(\d+(?:\.\d*)?)$/;
const barPattern = /^b(\d+)(?:\.(\d+))?$/i;

// The demo time the text names, in seconds. Throws an Error with a message for the user when
// the text is none of the forms above, or names a beat the bar does not have.
export function parseTime(text, show) {
    const s = String(text).trim();
    let m = secondsPattern.exec(s);
    if (m) return Number(m[1]);
    m = clockPattern.exec(s);
    if (m) {
        const hours = m[1] ? Number(m[1]) : 0;
        const minutes = Number(m[2]);
        const seconds = Number(m[3]);
        if (seconds >= 60 || (m[1] && minutes >= 60)) throw new Error(`${s}: seconds and minutes go up to 59`);
        return hours * 3600 + minutes * 60 + seconds;
    }
    m = barPattern.exec(s);
    if (m) {
        if (!show || !(show.tempo > 0)) throw new Error('bars need the show\'s tempo, which has not arrived yet');
        const perBar = show.beats_per_bar > 0 ? show.beats_per_bar : 4;
        const bar = Number(m[1]);
        const beat = m[2] === undefined ? 1 : Number(m[2]);
        if (bar < 1) throw new Error(`${s}: bars count from 1`);
        if (beat < 1 || beat > perBar) throw new Error(`${s}: a bar has beats 1 to ${perBar}`);
        return (show.beat_origin || 0) + ((bar - 1) * perBar + (beat - 1)) * 60 / show.tempo;
    }
    throw new Error(`"${s}" is not a time: write 95.5, 1:35.5 or b12.3 (bar 12, beat 3)`);
}

// "1:35.500" (or "35.500" under a minute): a form parseTime reads back.
export function formatClock(t, decimals = 3) {
    if (!Number.isFinite(t)) return '–';
    const negative = t < 0;
    const scale = 10 ** decimals;
    const whole = Math.round(Math.abs(t) * scale) / scale;
    const minutes = Math.floor(whole / 60);
    const seconds = whole - minutes * 60;
    let text = seconds.toFixed(decimals);
    if (minutes > 0) text = `${minutes}:${seconds < 10 ? '0' : ''}${text}`;
    return (negative ? '-' : '') + text;
}

// A short label for the ruler: "1:30", "0:05.5", "12.25".
export function formatRulerLabel(t, step) {
    const decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    const minutes = Math.floor(t / 60 + 1e-9);
    const seconds = Math.max(0, t - minutes * 60);
    const text = seconds.toFixed(decimals);
    return `${minutes}:${seconds < 10 ? '0' : ''}${text}`;
}

// Bar and beat at demo time t, both counted from 1, as the HUD counts them.
export function barBeatAt(t, show) {
    if (!show || !(show.tempo > 0)) return null;
    const perBar = show.beats_per_bar > 0 ? show.beats_per_bar : 4;
    const beats = Math.max(0, (t - (show.beat_origin || 0)) * show.tempo / 60);
    return { bar: Math.floor(beats / perBar) + 1, beat: Math.floor(beats % perBar) + 1 };
}
