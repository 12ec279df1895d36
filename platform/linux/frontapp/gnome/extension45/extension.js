// Exports the focused window's class, instance and application id on GNOME Shell's own session bus
// connection, with a signal on every change. It takes no bus name. The ES-module form GNOME Shell 45 and
// later load; extension/ holds the same for 43 and 44.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const PATH = '/dev/repbreak/RepBreak/GnomeShellFrontWindow';
const IFACE = `<node>
  <interface name="dev.repbreak.RepBreak.FrontWindow">
    <method name="GetFrontWindow">
      <arg type="s" name="wmClass" direction="out"/>
      <arg type="s" name="wmClassInstance" direction="out"/>
      <arg type="s" name="appId" direction="out"/>
    </method>
    <signal name="FrontWindowChanged">
      <arg type="s" name="wmClass"/>
      <arg type="s" name="wmClassInstance"/>
      <arg type="s" name="appId"/>
    </signal>
  </interface>
</node>`;

export default class FrontWindowExtension extends Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._exported.export(Gio.DBus.session, PATH);
        this._focus = global.display.connect('notify::focus-window', () => this._changed());
    }

    disable() {
        global.display.disconnect(this._focus);
        this._focus = 0;
        this._exported.unexport();
        this._exported = null;
    }

    _front() {
        const window = global.display.focus_window;
        if (!window)
            return ['', '', ''];
        let appId = window.get_gtk_application_id() || window.get_sandboxed_app_id() || '';
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        // "window:N" means the shell found no desktop file; RepBreak matches class and instance itself.
        if (!appId && app && !app.get_id().startsWith('window:'))
            appId = app.get_id().replace(/\.desktop$/, '');
        return [window.get_wm_class() || '', window.get_wm_class_instance() || '', appId];
    }

    GetFrontWindow() {
        return this._front();
    }

    _changed() {
        this._exported.emit_signal('FrontWindowChanged', new GLib.Variant('(sss)', this._front()));
    }
}
