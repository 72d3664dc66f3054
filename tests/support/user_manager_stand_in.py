'''A stand-in for the systemd user manager, as a python3-dbusmock template:

    /usr/bin/python3 -m dbusmock --session --template user_manager_stand_in.py \
        -p '{"unit_folder": "...", "next_elapse": 1893456000000000}'

org.freedesktop.systemd1 at /org/freedesktop/systemd1 on the session bus, with the methods
of org.freedesktop.systemd1.Manager that Tarnwick calls. It keeps which unit files are
enabled and which units are started, knows the installed templates' instances and the
files of the user's unit folder (unit_folder), and gives a started timer's object the
org.freedesktop.systemd1.Timer properties. What it was asked is kept in order, one line a
call ("EnableUnitFiles tarnwick-batch@Work.timer false false"), for the tests to read with
the mock interface's Asked(). FailWith(method, error, message) makes a method answer with
that error from then on; Silence() makes Reload never answer.
'''

import os
import re

import dbus
import dbus.service

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.systemd1'
MAIN_OBJ = '/org/freedesktop/systemd1'
MAIN_IFACE = 'org.freedesktop.systemd1.Manager'
TIMER_IFACE = 'org.freedesktop.systemd1.Timer'
SYSTEM_BUS = False

# The installed templates whose instances need no file of the user's.
TEMPLATES = re.compile(r'^tarnwick-batch(-weekly)?@.+\.(timer|service)$')
NO_SUCH_UNIT = 'org.freedesktop.systemd1.NoSuchUnit'


def load(mock, parameters):
    mock.unit_folder = parameters.get('unit_folder', '')
    mock.next_elapse = int(parameters.get('next_elapse', 0))
    mock.last_trigger = int(parameters.get('last_trigger', 0))
    mock.enabled = set()
    mock.started = set()
    mock.asked = []
    mock.failing = {}
    mock.silent = False
    mock.next_job = 1


def words(value):
    if isinstance(value, (list, dbus.Array)):
        return [str(v) for v in value]
    if isinstance(value, (bool, dbus.Boolean)):
        return ['true' if value else 'false']
    return [str(value)]


def note(mock, method, *arguments):
    line = [method]
    for argument in arguments:
        line.extend(words(argument))
    mock.asked.append(' '.join(line))
    if method in mock.failing:
        name, message = mock.failing[method]
        raise dbus.exceptions.DBusException(message, name=name)


def known(mock, name):
    return bool(TEMPLATES.match(name)) or (
        mock.unit_folder and os.path.isfile(os.path.join(mock.unit_folder, name)))


def must_know(mock, name):
    if not known(mock, name):
        raise dbus.exceptions.DBusException(f'Unit file {name} does not exist.', name=NO_SUCH_UNIT)


def unit_path(name):
    return MAIN_OBJ + '/unit/' + ''.join(c if c.isalnum() else '_%02x' % ord(c) for c in name)


def new_job(mock):
    path = f'{MAIN_OBJ}/job/{mock.next_job}'
    mock.next_job += 1
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='asbb', out_signature='ba(sss)')
def EnableUnitFiles(self, files, runtime, force):
    note(self, 'EnableUnitFiles', files, runtime, force)
    for name in files:
        must_know(self, str(name))
    changes = []
    for name in files:
        self.enabled.add(str(name))
        changes.append(('symlink', f'/wants/{name}', str(name)))
    return (True, dbus.Array(changes, signature='(sss)'))


@dbus.service.method(MAIN_IFACE, in_signature='asb', out_signature='a(sss)')
def DisableUnitFiles(self, files, runtime):
    note(self, 'DisableUnitFiles', files, runtime)
    for name in files:
        must_know(self, str(name))
    changes = []
    for name in files:
        if str(name) in self.enabled:
            self.enabled.discard(str(name))
            changes.append(('unlink', f'/wants/{name}', ''))
    return dbus.Array(changes, signature='(sss)')


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='',
                     async_callbacks=('reply', 'error'))
def Reload(self, reply, error):
    try:
        note(self, 'Reload')
    except dbus.exceptions.DBusException as failure:
        error(failure)
        return
    if not self.silent:
        reply()


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StartUnit(self, name, mode):
    note(self, 'StartUnit', name, mode)
    must_know(self, str(name))
    self.started.add(str(name))
    return new_job(self)


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StopUnit(self, name, mode):
    note(self, 'StopUnit', name, mode)
    must_know(self, str(name))
    self.started.discard(str(name))
    return new_job(self)


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='s')
def GetUnitFileState(self, name):
    note(self, 'GetUnitFileState', name)
    must_know(self, str(name))
    return 'enabled' if str(name) in self.enabled else 'disabled'


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='o')
def LoadUnit(self, name):
    note(self, 'LoadUnit', name)
    must_know(self, str(name))
    path = unit_path(str(name))
    # A timer that is not started elapses never: its next time is 0, as the manager says.
    started = str(name) in self.started
    times = {
        'NextElapseUSecRealtime': dbus.UInt64(self.next_elapse if started else 0),
        'LastTriggerUSec': dbus.UInt64(self.last_trigger),
    }
    if path in mockobject.objects:
        mockobject.objects[path].UpdateProperties(TIMER_IFACE, times)
    else:
        self.AddObject(path, TIMER_IFACE, times, [])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def Asked(self):
    return dbus.Array(self.asked, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def FailWith(self, method, name, message):
    self.failing[str(method)] = (str(name), str(message))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Silence(self):
    self.silent = True
