// Loads the ES-module extension (GNOME Shell 45 and later) under gjs with the Shell's own modules stood
// in: a display whose focus the test moves, and the window tracker. Checks what it exports on the session
// bus, as RepBreak reads it from another connection: the front window's names, the signal on each change,
// and nothing left once disabled. Usage: gjs -m FrontWindowExtensionTest.js (on a private session bus).
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';
import FrontWindowExtension from './extension.js';
import {windowApps} from './Shell.js';

const PATH = '/dev/repbreak/RepBreak/GnomeShellFrontWindow';
const IFACE = 'dev.repbreak.RepBreak.FrontWindow';
let failures = 0;
function expect(what, actual, expected) {
    const same = JSON.stringify(actual) === JSON.stringify(expected);
    print(`${same ? 'ok' : 'FAILED'}: ${what}: ${JSON.stringify(actual)}${same ? '' : ` (expected ${JSON.stringify(expected)})`}`);
    if (!same)
        failures++;
}

class FakeWindow {
    constructor(wmClass, instance, gtkId = null, sandboxedId = null) {
        Object.assign(this, {wmClass, instance, gtkId, sandboxedId});
    }

    get_wm_class() { return this.wmClass; }
    get_wm_class_instance() { return this.instance; }
    get_gtk_application_id() { return this.gtkId; }
    get_sandboxed_app_id() { return this.sandboxedId; }
}

const handlers = new Map();
let nextHandler = 1;
globalThis.global = {
    display: {
        focus_window: null,
        connect(signal, callback) {
            handlers.set(nextHandler, {signal, callback});
            return nextHandler++;
        },
        disconnect(id) {
            handlers.delete(id);
        },
    },
};
function focus(window) {
    global.display.focus_window = window;
    for (const {signal, callback} of handlers.values()) {
        if (signal === 'notify::focus-window')
            callback();
    }
}

// RepBreak's side: a second connection to the same bus.
const reader = Gio.DBusConnection.new_for_address_sync(
    Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null),
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, null, null);
const shellName = Gio.DBus.session.get_unique_name();
const signals = [];
reader.signal_subscribe(shellName, IFACE, 'FrontWindowChanged', PATH, null, Gio.DBusSignalFlags.NONE,
    (connection, sender, path, iface, name, parameters) => signals.push(parameters.deep_unpack()));

function frontWindow() {
    return new Promise((resolve, reject) => {
        reader.call(shellName, PATH, IFACE, 'GetFrontWindow', null, null, Gio.DBusCallFlags.NONE, 2000, null,
            (connection, result) => {
                try {
                    resolve(connection.call_finish(result).deep_unpack());
                } catch (error) {
                    reject(error);
                }
            });
    });
}
function settle(milliseconds = 200) {
    return new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, milliseconds, () => {
        resolve();
        return GLib.SOURCE_REMOVE;
    }));
}

async function run() {
    const extension = new FrontWindowExtension({uuid: 'front-window@repbreak.dev'});
    expect('the metadata reaches the base class', extension.metadata.uuid, 'front-window@repbreak.dev');
    extension.enable();
    expect('no window focused', await frontWindow(), ['', '', '']);

    const terminal = new FakeWindow('XTerm', 'xterm');
    windowApps.set(terminal, {get_id: () => 'xterm.desktop'});
    focus(terminal);
    await settle();
    expect('an X window named by the tracker\'s desktop file', await frontWindow(), ['XTerm', 'xterm', 'xterm']);

    const unknown = new FakeWindow('Mystery', 'mystery');
    windowApps.set(unknown, {get_id: () => 'window:7'});
    focus(unknown);
    const foot = new FakeWindow('foot', 'foot', null, null);
    windowApps.set(foot, {get_id: () => 'foot.desktop'});
    const gtk = new FakeWindow('Gnome-terminal', 'gnome-terminal-server', 'org.gnome.Terminal');
    focus(gtk);
    await settle();
    expect('a window without a desktop file has no app id', signals[1], ['Mystery', 'mystery', '']);
    expect('the GTK application id comes first', await frontWindow(),
        ['Gnome-terminal', 'gnome-terminal-server', 'org.gnome.Terminal']);
    expect('one signal for each change, in order', signals.map(s => s[0]), ['XTerm', 'Mystery', 'Gnome-terminal']);

    extension.disable();
    focus(foot);
    await settle();
    expect('no handler left on the display', handlers.size, 0);
    expect('no signal once disabled', signals.length, 3);
    let gone = false;
    try {
        await frontWindow();
    } catch (error) {
        gone = error.message.includes('No such') || error.message.includes('UnknownMethod') ||
            error.message.includes('Unknown');
    }
    expect('the object is gone from the bus', gone, true);
}

const loop = new GLib.MainLoop(null, false);
run().catch(error => {
    print(`FAILED: ${error}`);
    failures++;
}).finally(() => loop.quit());
loop.run();
print(failures === 0 ? 'passed' : `${failures} failed`);
System.exit(failures === 0 ? 0 : 1);
