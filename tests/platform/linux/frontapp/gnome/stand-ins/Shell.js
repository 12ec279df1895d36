// Stands in for gi://Shell: the window tracker, whose app for a window the test sets.
export let windowApps = new Map();

const tracker = {
    get_window_app(window) {
        return windowApps.get(window) ?? null;
    },
};

export default {WindowTracker: {get_default: () => tracker}};
