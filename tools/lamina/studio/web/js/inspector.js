// The inspector: the selected event as /api/event/N reports it (its effect, type, times, layer,
// named parameters and the effect's text lines), every value editable. Numbers get a field and
// a slider over the range the session gives for their kind, colours a colour picker as well,
// vectors a control per element; elements an animator drives are shown and read-only. Edits go
// through the edit queue; a slider drag is one gesture, thinned by the queue, its last value
// always sent.

import { getState, select, subscribe } from './store.js';
import { endGesture, newGesture, sendEdit, subscribeEditing } from './edit_queue.js';
import { html } from './dom.js';

// A number as a person would type it: at most six decimals, no trailing zeros.
export function formatNumber(x) {
    if (!Number.isFinite(x)) return String(x);
    const rounded = Math.round(x * 1e6) / 1e6;
    return String(Object.is(rounded, -0) ? 0 : rounded);
}

// The decimals a step shows (0.01 → 2).
function stepDecimals(step) {
    if (!(step > 0) || step >= 1) return 0;
    return Math.min(6, Math.ceil(-Math.log10(step) - 1e-9));
}

// A colour picker's #rrggbb from the first three elements (0 to 1).
export function colourHex(values) {
    return '#' + [0, 1, 2].map((i) => {
        const v = Math.round(Math.min(1, Math.max(0, Number(values[i]) || 0)) * 255);
        return v.toString(16).padStart(2, '0');
    }).join('');
}

export function hexColour(hex) {
    const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
    if (!m) return null;
    return [1, 2, 3].map((i) => Math.round(parseInt(m[i], 16) / 255 * 1000) / 1000);
}

async function getJson(path) {
    const answer = await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
    if (answer.status === 404) return null;
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return answer.json();
}

export function initInspector(root) {
    const heading = html('h2', null, root, 'inspector');
    const empty = html('p', 'empty', root, 'Click an event on the timeline.');
    const body = html('div', 'inspector-body', root);
    const message = html('p', 'inspector-message', root);
    message.dataset.inspector = 'message';
    message.hidden = true;
    body.hidden = true;

    let shownIndex = null;     // the event the panel shows
    let data = null;           // its /api/event answer
    let structure = '';        // what the panel's controls were built for
    let fetchCount = 0;
    let controls = new Map();  // param key → {update(values)} for values from the session
    let active = null;         // the control a drag or typing is going on in: left alone
    let textDirty = false;

    function say(text, bad = true) {
        message.hidden = !text;
        message.textContent = text || '';
        message.classList.toggle('bad', bad);
    }

    async function load(index) {
        const ticket = ++fetchCount;
        let answer;
        try {
            answer = await getJson(`/api/event/${index}`);
        } catch (error) {
            if (ticket === fetchCount) say(`event ${index} could not be read: ${error.message}`);
            return;
        }
        if (ticket !== fetchCount) return;
        if (!answer) {
            // The event is gone (deleted, or the script changed under it).
            shownIndex = null;
            data = null;
            render();
            return;
        }
        data = answer;
        render();
    }

    function render() {
        empty.hidden = data !== null;
        body.hidden = data === null;
        heading.textContent = data ? `inspector · event ${data.index}` : 'inspector';
        if (!data) {
            body.replaceChildren();
            structure = '';
            controls = new Map();
            return;
        }
        const key = JSON.stringify([data.index, data.effect && data.effect.index, data.effect && data.effect.text.length,
            data.params.map((p) => [p.name, p.kind, p.size, p.animated]),
            data.effect && data.effect.text_keys]);
        if (key === structure) {
            refreshValues();
            return;
        }
        structure = key;
        build();
    }

    function build() {
        controls = new Map();
        textDirty = false;
        body.replaceChildren();
        const effect = data.effect;
        const facts = html('dl', 'inspector-facts', body);
        const fact = (label, value) => {
            const div = html('div', null, facts);
            html('dt', null, div, label);
            return html('dd', null, div, value);
        };
        fact('event', `${data.index}${data.name ? ` · ${data.name}` : ''}`);
        fact('effect', effect ? `${effect.name}` : '—');
        fact('type', effect ? effect.type_name || '?' : '—');

        const times = html('div', 'inspector-times', body);
        for (const [field, label, step] of [['start', 'start', 0.01], ['duration', 'duration', 0.01], ['layer', 'layer', 1]]) {
            const box = html('label', 'inspector-time', times);
            html('span', null, box, label);
            const input = html('input', null, box);
            input.type = 'number';
            input.step = String(step);
            input.dataset.eventField = field;
            if (field === 'layer') {
                input.min = '0';
                input.max = '15';
            }
            if (field === 'duration') input.min = '0';
            input.value = formatNumber(data[field]);
            input.addEventListener('focus', () => { active = input; });
            input.addEventListener('blur', () => { if (active === input) active = null; });
            input.addEventListener('change', () => {
                const value = Number(input.value);
                if (input.value === '' || !Number.isFinite(value)) {
                    input.value = formatNumber(data[field]);
                    return;
                }
                sendEdit({ cmd: 'edit-event', event: data.index, [field]: field === 'layer' ? Math.round(value) : value });
            });
            controls.set(`event:${field}`, { update: () => { if (active !== input) input.value = formatNumber(data[field]); } });
        }

        const actions = html('div', 'inspector-actions', body);
        const duplicate = html('button', null, actions, 'duplicate');
        duplicate.type = 'button';
        duplicate.dataset.inspector = 'duplicate';
        duplicate.title = 'A copy of this event (and its animators) right after it (Ctrl+D)';
        duplicate.addEventListener('click', () => duplicateEvent(data));
        const remove = html('button', 'danger', actions, 'delete');
        remove.type = 'button';
        remove.dataset.inspector = 'delete';
        remove.title = 'Remove this event and its animators from the script (Delete)';
        remove.addEventListener('click', () => deleteEvents([data.index]));

        if (data.params.length) {
            html('h3', null, body, 'parameters');
            const list = html('div', 'inspector-params', body);
            for (const param of data.params) buildParam(list, param);
        }
        // Types whose text names files or declares uniforms; the others have none to edit.
        if (effect && (effect.text.length || (effect.text_keys || []).length)) buildText(effect);
    }

    function animatorsOf(param) {
        return (data.animators || []).filter((a) => a.param_name === param.name);
    }

    function buildParam(list, param) {
        const row = html('div', 'param', list);
        row.dataset.paramRow = param.name;
        const label = html('div', 'param-label', row);
        html('span', 'param-name', label, param.name);
        html('span', 'param-kind', label, param.kind);
        const animated = param.animated || [];
        const driven = animatorsOf(param);
        if (animated.some(Boolean)) {
            const which = driven.map((a) => `animator ${a.index} → ${a.param}`).join(', ');
            const tag = html('span', 'param-animated', label, 'animated');
            tag.title = which || 'an animator drives it';
        }
        const decimals = stepDecimals(param.step);
        const elements = [];
        const size = param.size || param.value.length;
        let picker = null;
        if (param.kind === 'colour' && size >= 3) {
            picker = html('input', 'param-colour', label);
            picker.type = 'color';
            picker.dataset.param = param.name;
            picker.value = colourHex(param.value);
            picker.disabled = animated.slice(0, 3).some(Boolean);
            if (picker.disabled) picker.title = 'an animator drives this colour';
            let gesture = null;
            picker.addEventListener('input', () => {
                const rgb = hexColour(picker.value);
                if (!rgb) return;
                if (!gesture) gesture = newGesture('colour');
                active = picker;
                const value = param.value.slice();
                rgb.forEach((v, i) => { value[i] = v; });
                param.value = value;
                elements.forEach((el, i) => el.show(value[i]));
                sendEdit({ cmd: 'edit-param', event: data.index, param: param.name, value }, { gesture });
            });
            picker.addEventListener('change', () => {
                const g = gesture;
                gesture = null;
                if (active === picker) active = null;
                if (g) sendEdit({ cmd: 'edit-param', event: data.index, param: param.name, value: param.value.slice() },
                    { gesture: g }).then(() => endGesture(g));
            });
        }
        const grid = html('div', `param-elements n${Math.min(size, 4)}`, row);
        for (let i = 0; i < size; i++) {
            const name = size === 1 ? param.name : `${param.name}[${i}]`;
            elements.push(buildElement(grid, param, i, name, decimals, animated[i], picker));
        }
        controls.set(`param:${param.name}`, {
            update: (fresh) => {
                param.value = fresh.value.slice();
                elements.forEach((el, i) => el.show(fresh.value[i]));
                if (picker && active !== picker) picker.value = colourHex(fresh.value);
            },
        });
    }

    // One element of a parameter: a slider (the hook data-param) and a field beside it.
    function buildElement(grid, param, i, name, decimals, animated, picker) {
        const cell = html('div', 'param-element', grid);
        const size = param.size || param.value.length;
        const axes = param.kind === 'colour' ? 'rgba' : size <= 3 ? 'xyz' : '';
        html('span', 'param-axis', cell, size === 1 ? '' : axes[i] || String(i));
        if (param.kind === 'flag') {
            cell.classList.add('flag');
            const box = html('input', null, cell);
            box.type = 'checkbox';
            box.dataset.param = name;
            box.checked = Number(param.value[i]) !== 0;
            box.disabled = !!animated;
            box.addEventListener('change', () => {
                sendEdit({ cmd: 'edit-param', event: data.index, param: name, value: box.checked ? 1 : 0 });
            });
            return { show: (v) => { box.checked = Number(v) !== 0; } };
        }
        const low = Number.isFinite(param.min) ? param.min : 0;
        const high = Number.isFinite(param.max) && param.max > low ? param.max : low + 1;
        const step = param.step > 0 ? param.step : (param.kind === 'count' ? 1 : (high - low) / 1000);
        const slider = html('input', 'param-slider', cell);
        slider.type = 'range';
        slider.min = String(low);
        slider.max = String(high);
        slider.step = String(step);
        slider.dataset.param = name;
        slider.setAttribute('aria-label', name);
        const field = html('input', 'param-field', cell);
        field.type = 'number';
        field.step = String(step);
        field.dataset.paramField = name;
        field.setAttribute('aria-label', `${name} value`);
        if (animated) {
            cell.classList.add('animated');
            slider.disabled = field.disabled = true;
            cell.title = `${name}: an animator drives it`;
        }
        const show = (v) => {
            if (active !== slider) slider.value = String(v);
            if (active !== field) field.value = formatNumber(Number(v));
            field.classList.toggle('outside', v < low || v > high);
        };
        show(param.value[i]);
        const commit = (value, gesture) => {
            param.value[i] = value;
            if (picker && i < 3 && active !== picker) picker.value = colourHex(param.value);
            return sendEdit({ cmd: 'edit-param', event: data.index, param: name, value }, gesture ? { gesture } : {});
        };
        let gesture = null;
        const finish = () => {
            if (active === slider) active = null;
            const g = gesture;
            gesture = null;
            if (g) commit(round(Number(slider.value)), g).then(() => endGesture(g));
        };
        const round = (v) => Number(v.toFixed(Math.max(decimals, 0)));
        slider.addEventListener('pointerdown', () => { active = slider; });
        slider.addEventListener('input', () => {
            const value = round(Number(slider.value));
            if (!gesture) gesture = newGesture('slider');
            active = slider;
            field.value = formatNumber(value);
            commit(value, gesture);
        });
        slider.addEventListener('change', finish);
        slider.addEventListener('pointerup', () => { if (!gesture && active === slider) active = null; });
        slider.addEventListener('blur', () => { if (!gesture && active === slider) active = null; });
        field.addEventListener('focus', () => { active = field; });
        field.addEventListener('blur', () => { if (active === field) active = null; });
        field.addEventListener('change', () => {
            const value = Number(field.value);
            if (field.value === '' || !Number.isFinite(value)) {
                field.value = formatNumber(param.value[i]);
                return;
            }
            slider.value = String(value);
            commit(value, null);
        });
        return { show };
    }

    function buildText(effect) {
        html('h3', null, body, `effect text · ${effect.name}`);
        const box = html('div', 'inspector-text', body);
        box.dataset.inspector = 'text';
        const inputs = [];
        const keys = new Map((effect.text_keys || []).map((k) => [k.key, k]));
        const addLine = (line) => {
            const input = html('input', 'text-line', box);
            input.type = 'text';
            input.spellcheck = false;
            input.value = line;
            input.dataset.textLine = String(inputs.length);
            const key = line.split('=')[0];
            if (keys.has(key) && keys.get(key).file) input.title = `${key}: a file under data/`;
            input.addEventListener('input', () => { textDirty = true; });
            input.addEventListener('keydown', (event) => { if (event.key === 'Enter') apply(); });
            inputs.push(input);
            return input;
        };
        for (const line of effect.text) addLine(line);
        const row = html('div', 'inspector-actions', body);
        const add = html('button', null, row, '+ line');
        add.type = 'button';
        add.addEventListener('click', () => { addLine('').focus(); textDirty = true; });
        const applyButton = html('button', null, row, 'apply text');
        applyButton.type = 'button';
        applyButton.dataset.inspector = 'apply-text';
        const apply = async () => {
            const text = inputs.map((input) => input.value).filter((line, i) => line !== '' || i < effect.text.length);
            const reply = await sendEdit({ cmd: 'edit-text', effect: effect.index, text });
            if (reply.ok) {
                textDirty = false;
                say('');
            } else if (!reply.stale) {
                // The compiler's message; what was typed stays in the fields.
                say(reply.error || 'the text was refused');
            }
        };
        applyButton.addEventListener('click', apply);
        controls.set('text', {
            update: () => {
                if (textDirty || !data.effect) return;
                data.effect.text.forEach((line, i) => { if (inputs[i] && document.activeElement !== inputs[i]) inputs[i].value = line; });
            },
        });
    }

    function refreshValues() {
        for (const field of ['start', 'duration', 'layer']) controls.get(`event:${field}`)?.update();
        for (const param of data.params) controls.get(`param:${param.name}`)?.update(param);
        controls.get('text')?.update();
    }

    // A refusal stays in the panel (the notice in the top bar goes after a while): the values
    // that were not applied are in it.
    let refusalShown = null;
    subscribeEditing((queue) => {
        if (queue.refused === refusalShown) return;
        refusalShown = queue.refused;
        if (queue.refused) say(queue.refused.text);
        else say('');
        // The controls show the file's values again (a field being typed in keeps its text):
        // what was refused is in the message, not passed off as the value.
        if (queue.refused && shownIndex !== null) load(shownIndex);
    });

    // The selection's last event is the one shown; a new show (an edit landed, the file saved)
    // is read again.
    let lastShowKey = null;
    subscribe((state, changed) => {
        if (changed.has('selection')) {
            const wanted = state.selection.length ? state.selection[state.selection.length - 1] : null;
            if (wanted !== shownIndex) {
                shownIndex = wanted;
                say('');
                if (wanted === null) {
                    data = null;
                    fetchCount++;
                    render();
                } else {
                    load(wanted);
                }
            }
        }
        if (changed.has('show') && state.show) {
            const key = `${state.show.revision}/${state.show.source_hash || ''}`;
            if (key !== lastShowKey) {
                lastShowKey = key;
                if (shownIndex !== null) load(shownIndex);
            }
        }
    });
}

// The actions the inspector, the timeline and the keys share.
export async function duplicateEvent(event) {
    const reply = await sendEdit({ cmd: 'duplicate-event', event: event.index });
    // The copy is written right after the original: it takes the next index.
    if (reply.ok) select([event.index + 1]);
    return reply;
}

export async function deleteEvents(indices) {
    // Highest first, so the indices still to go keep their meaning.
    const sorted = [...indices].sort((a, b) => b - a);
    let last = null;
    for (const index of sorted) {
        last = await sendEdit({ cmd: 'delete-event', event: index });
        if (!last.ok) break;
    }
    if (last && last.ok) select([]);
    return last;
}

export function selectedEvents() {
    return getState().selection;
}
