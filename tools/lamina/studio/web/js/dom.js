// Small helpers that make the page's elements.

export const svgNs = 'http://www.w3.org/2000/svg';

// An SVG element with these attributes, appended to parent when one is given.
export function svg(name, attributes = {}, parent = null) {
    const element = document.createElementNS(svgNs, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    if (parent) parent.append(element);
    return element;
}

// An HTML element with a class and a text, appended to parent when one is given.
export function html(name, className, parent = null, text = null) {
    const element = document.createElement(name);
    if (className) element.className = className;
    if (text !== null) element.textContent = text;
    if (parent) parent.append(element);
    return element;
}
